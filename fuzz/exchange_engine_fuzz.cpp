// The setting program's exchange engine fed arbitrary answers at every step of every exchange,
// with time-outs, bad lines, new requests and the firmware button in between.
//
// What must hold: no crash and no read beyond a response; every exchange that was started ends
// exactly once; an ended exchange leaves the engine idle with every device button enabled; and
// a device that goes silent ends whatever runs (the time-out is never lost).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "fuzz/answer_maker.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scripted_link.h"
#include "resources/string_tables.h"
#include "setup/engine/exchange_engine.h"
#include "setup/engine/page_values.h"
#include "sim/device_model.h"

namespace {

struct Rig {
  VirtualLoop loop;
  VirtualHost host{loop};
  RecordingView view;
  SetupValues values;
  ScriptedLink link;
  DeviceModel device;
  AnswerMaker answers{device};
  ExchangeEngine engine{host, view, link, values,
                        [this](std::function<void()> task) { loop.Post(std::move(task)); }};
  int started = 0;
  int ended = 0;

  Rig() {
    values.panel.SetPorts({"COM3"}, "");
    host.onTimer = [this](int id) { engine.OnTimer(id); };
    engine.onExchangeEnd = [this](int, ExchangeOutcome) {
      ++ended;
      FUZZ_CHECK(ended <= started);
    };
  }

  // The device buttons and the firmware button are disabled while an exchange runs; only the
  // panel's search button stays enabled (it starts a search, or stops the one running).
  void Start(int request) {
    const bool searching = engine.RequestNumber() == setup_request::kAutoSearch;
    if (engine.Busy() && request != setup_request::kAutoSearch) return;
    if (engine.Request(request) && !(request == setup_request::kAutoSearch && searching)) {
      ++started;
    }
  }
  void Firmware() {
    if (!engine.Busy() && engine.FirmwareCheck()) ++started;
  }
  // Lets every posted notification and due timer run.
  void Settle() { loop.RunFor(1000); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool strings = (SetStringTable(SetupStringTable()), true);
  (void)strings;
  FuzzInput in(data, size);
  Rig rig;
  rig.values.panel.deviceIdText.Set(in.Below(4) == 0 ? in.Byte() : 0);
  rig.values.panel.baud = in.Below(10);
  rig.link.refuseOpen = in.Below(16) == 0;

  while (!in.Empty()) {
    const uint8_t event = in.Byte();
    switch (event % 8) {
      case 0:
        rig.Start(2 + in.Below(23));  // 2 .. 24 (3 is no exchange)
        break;
      case 1:
        if (in.Below(8) == 0) {
          rig.Start(setup_request::kAutoSearch);
        } else {
          rig.Firmware();
        }
        break;
      case 2:
      case 3:
        // Time passes: armed timers fire (a device slower than its time-out).
        rig.loop.RunFor(uint64_t{in.U16()} * 1000);
        break;
      default: {
        const ScriptedLink::Request* last =
            rig.link.requests.empty() ? nullptr : &rig.link.requests.back();
        if (auto n = rig.answers.Make(in, last)) rig.link.Deliver(std::move(*n));
        break;
      }
    }
    rig.Settle();
    if (!rig.engine.Busy()) {
      FUZZ_CHECK(rig.ended == rig.started);
    }
  }

  // The device falls silent: whatever runs ends through its time-outs (the auto-search goes
  // through every combination first), and nothing is left busy.
  rig.loop.RunUntil([&rig] { return !rig.engine.Busy(); }, 3'600'000'000ull);
  FUZZ_CHECK(!rig.engine.Busy());
  FUZZ_CHECK(rig.ended == rig.started);
  return 0;
}
