#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/recording_view.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "link/device_frame.h"
#include "setup/engine/exchange_engine.h"
#include "setup_test_support.h"
#include "sim/device_model.h"
#include "sim/sim_link.h"

// The setting program's engine wired to a simulated device on virtual time.
struct SetupRig {
  explicit SetupRig(const DeviceConfig& config = {}) : device(config) {
    values.panel.SetPorts({"COM3"}, "");
    host.onTimer = [this](int id) { engine.OnTimer(id); };
    engine.onExchangeEnd = [this](int request, ExchangeOutcome outcome) {
      ends.emplace_back(request, outcome);
    };
  }

  // Posts `request` and runs virtual time until the engine is idle again.
  bool Run(int request) {
    const bool started = engine.Request(request);
    Settle();
    return started;
  }
  void Settle() {
    loop.RunUntil([this] { return !engine.Busy(); }, 600'000'000);
  }
  // Panel at the device's line settings and ID.
  void PanelAt(int baud, int dataBits, int parity, int stopBits, int id) {
    values.panel.baud = baud;
    values.panel.dataBits = dataBits;
    values.panel.parity = parity;
    values.panel.stopBits = stopBits;
    values.panel.deviceIdText.Set(id);
  }
  std::string Label(SetupWindow w, int id) const { return view.Text(ControlOf(w, id)); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : host.messages) out.push_back(m.text);
    return out;
  }
  // An exchange that never ended (a time-out that was dropped) fails the test instead of
  // reading past the list.
  ExchangeOutcome LastOutcome() const {
    if (ends.empty()) {
      ADD_FAILURE() << "no exchange ended";
      return ExchangeOutcome::kNotStarted;
    }
    return ends.back().second;
  }

  // Members are built in this order: the link takes the loop and the device, and the engine takes
  // host, view, link and values, so it stays last.
  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device, 300};
  VirtualHost host{loop};
  RecordingView view;
  SetupValues values;
  std::vector<std::pair<int, ExchangeOutcome>> ends;
  ExchangeEngine engine{host, view, link, values,
                        [this](std::function<void()> task) { loop.Post(std::move(task)); }};
};

// An expected request frame.
struct ExpectedFrame {
  uint8_t id;
  uint8_t command;
  std::vector<uint8_t> data;
};

// Encodes each entry with EncodeRequest, so expected frames can be compared as whole strings, in
// order.
inline std::vector<std::string> Frames(const std::vector<ExpectedFrame>& expected) {
  std::vector<std::string> out;
  for (const ExpectedFrame& f : expected) out.push_back(EncodeRequest(f.id, f.command, f.data));
  return out;
}
