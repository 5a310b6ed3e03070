// The monitoring run fed arbitrary answers at every step, with the stop and start buttons
// pressed in between, on settings of any value (a settings file is read without range checks).
//
// What must hold: no crash and no read beyond a response; the counts stay consistent (a record
// per cycle done, one inventory execution per cycle plus at most the cycle under way, never more
// successes than executions, never more writes or reads than inventories); and a device that
// goes silent ends the run (the test count is reached through time-outs, or the preparation
// fails) without leaving it hanging.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "fuzz/answer_maker.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scripted_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/line_lists.h"
#include "resources/string_tables.h"
#include "sim/device_model.h"

namespace {

// A settings value: mostly in its range, sometimes anything a file may hold.
int Value(FuzzInput& in, int lo, int hi) {
  const uint8_t how = in.Byte();
  if (how < 224) return lo + static_cast<int>(how % (hi - lo + 1));
  if (how < 240) return static_cast<int16_t>(in.U16());
  return static_cast<int>(in.U16() | (in.U16() << 16));
}

void FillBlock(FuzzInput& in, BlockCommandSettings& b) {
  b.cmd = Value(in, 0, 2);
  b.enable = Value(in, 0, 1);
  b.singleStart = Value(in, 0, 255);
  b.multipleStart = Value(in, 0, 255);
  b.multipleBlock = Value(in, 1, 256);
  b.extStart = Value(in, 0, 255);
  b.extBlock = Value(in, 1, 256);
  b.cmdBlock = Value(in, 1, 256);
  b.timeout = Value(in, 0, 6000);
  b.byte = Value(in, 1, 32);
}

bool InRun(const TestSequencer& s) {
  return s.RunState() == RunStateValue::kRunning || s.RunState() == RunStateValue::kStopRequested;
}

void CheckCounts(const TestSequencer& s, const MonitorSettings& settings) {
  const MeasurementStore& store = s.Store();
  const int cycles = store.CyclesDone();
  FUZZ_CHECK(static_cast<int>(store.Records().size()) == cycles);
  const int inventories = store.Executions(kInventory);
  FUZZ_CHECK(inventories == cycles || inventories == cycles + 1);
  for (int k : {kInventory, kWrite, kRead}) {
    FUZZ_CHECK(store.Successes(k) >= 0 && store.Successes(k) <= store.Executions(k));
    FUZZ_CHECK(store.Executions(k) <= inventories);
  }
  if (!settings.write.enable) FUZZ_CHECK(store.Executions(kWrite) == 0);
  if (!settings.read.enable) FUZZ_CHECK(store.Executions(kRead) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool strings = (SetStringTable(MonitorStringTable()), true);
  (void)strings;
  FuzzInput in(data, size);

  MonitorSettings settings;
  DebugSwitches debug;
  const uint8_t shape = in.Byte();
  if (shape & 1) {
    settings.speed = in.Below(8) == 0 ? Value(in, 0, 230400) : 115200;
    settings.id = Value(in, 0, 254);
    settings.rxInput = Value(in, 0, 1);
    settings.rxInputAuto = Value(in, 0, 1);
    settings.protocol = Value(in, 0, 7);
    settings.subCarrier = Value(in, 0, 1);
    settings.dataRate = Value(in, 0, 1);
    settings.optionWrite = Value(in, 0, 1);
    settings.blockByte = Value(in, 1, 32);
    settings.nextWait = Value(in, 0, 300);
    settings.inventoryTimeout = Value(in, 0, 400);
    FillBlock(in, settings.read);
    FillBlock(in, settings.write);
    settings.readVerify = Value(in, 0, 1);
  }
  debug.start = (shape >> 1) & 1;

  VirtualLoop loop;
  VirtualHost host(loop);
  RecordingView view;
  ScriptedLink link;
  DeviceConfig config;
  config.deviceId = static_cast<uint8_t>(settings.id);
  DeviceModel device(config);
  AnswerMaker answers(device);
  TestSequencer seq(host, link, view, settings, debug);
  host.onTimer = [&seq](int id) { seq.OnTimer(id); };
  seq.wallClock = [] { return std::time_t{1767225600}; };
  seq.versionText = "1.27";
  seq.SeedWriteData(1);
  LineSettings line;
  line.baud = static_cast<uint32_t>(settings.speed);
  link.Open("COM3", line, [&loop, &seq](LinkNotification n) {
    loop.Post([&seq, n = std::move(n)] { seq.OnResponse(n); });
  });

  if (std::getenv("FUZZ_TRACE")) {
    std::fprintf(stderr, "speed %d inv-timeout %d query timeout %u\n", settings.speed,
                 settings.inventoryTimeout, seq.BuildRequest(9).timeoutMs);
  }
  seq.SetCountText(std::to_string(1 + in.Below(4)));
  seq.OnButton(ctl::kStart);
  while (!in.Empty()) {
    const uint8_t event = in.Byte();
    switch (event % 16) {
      case 0:
        seq.OnButton(ctl::kStart);
        break;
      case 1:
        seq.OnButton(ctl::kStop);
        break;
      case 2:
      case 3:
        // Time passes: armed timers fire (a device slower than its time-out).
        loop.RunFor(uint64_t{in.U16()} * 1000);
        break;
      default: {
        // Any number of notifications per request: besides the answers, stray ones nobody asked
        // for (a flood, a duplicate) and bad lines while no request is outstanding.
        const ScriptedLink::Request* last = link.requests.empty() ? nullptr : &link.requests.back();
        if (auto n = answers.Make(in, last)) link.Deliver(std::move(*n));
        break;
      }
    }
    loop.RunFor(1000);
    if (std::getenv("FUZZ_TRACE")) {
      std::fprintf(
          stderr, "event %u: state %d step %d cycles %d inv %d records %zu sent %zu t1 %d t2 %d\n",
          event % 16, static_cast<int>(seq.RunState()), seq.Step(), seq.Store().CyclesDone(),
          seq.Store().Executions(kInventory), seq.Store().Records().size(), link.requests.size(),
          host.TimerRunning(1), host.TimerRunning(2));
    }
    CheckCounts(seq, settings);
  }

  // The device falls silent: a run with a test count ends. (Settings far outside their ranges
  // may make a time-out last for days; those runs only have to stay whole meanwhile.)
  const bool listedSpeed = BaudAt(BaudIndex(static_cast<uint32_t>(settings.speed))) ==
                           static_cast<uint32_t>(settings.speed);
  const bool saneTimes = settings.inventoryTimeout >= 0 && settings.inventoryTimeout <= 400 &&
                         settings.read.timeout >= 0 && settings.read.timeout <= 6000 &&
                         settings.write.timeout >= 0 && settings.write.timeout <= 6000 &&
                         settings.nextWait >= 0 && settings.nextWait <= 300;
  const auto saneBlocks = [](const BlockCommandSettings& b) {
    return b.multipleBlock >= 1 && b.multipleBlock <= 256 && b.extBlock >= 1 && b.extBlock <= 256 &&
           b.cmdBlock >= 1 && b.cmdBlock <= 256;
  };
  const bool saneSizes = settings.blockByte >= 1 && settings.blockByte <= 32 &&
                         saneBlocks(settings.read) && saneBlocks(settings.write);
  if (listedSpeed && saneTimes && saneSizes) {
    loop.RunUntil([&seq] { return !InRun(seq); }, 3600ull * 1000 * 1000);
    if (std::getenv("FUZZ_TRACE")) {
      std::fprintf(stderr, "end: state %d step %d cycles %d inv %d sent %zu t1 %d t2 %d now %llu\n",
                   static_cast<int>(seq.RunState()), seq.Step(), seq.Store().CyclesDone(),
                   seq.Store().Executions(kInventory), link.requests.size(), host.TimerRunning(1),
                   host.TimerRunning(2), static_cast<unsigned long long>(loop.NowUs()));
    }
    FUZZ_CHECK(!InRun(seq));
  } else {
    loop.RunFor(60ull * 1000 * 1000);
  }
  CheckCounts(seq, settings);
  return 0;
}
