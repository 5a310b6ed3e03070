/*
 * Drives a real sequencer against a simulated device on virtual time, so tests can cover long runs
 * and check what was sent, shown and recorded. Requests pass from the sequencer through the link
 * to the device model, and answers and timer events come back through callbacks wired in the
 * constructor. One loop serves link and host, so time passes only while a test runs it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/recording_view.h"
#include "base/virtual_host.h"
#include "link/device_frame.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/sequencer.h"
#include "monitor/engine/startup_load.h"
#include "monitor_test_support.h"
#include "sim/response_frame.h"
#include "sim/sim_link.h"

// A response line whose length field says `lengthField` whatever the data carried.
inline std::string LineWithLength(uint8_t id, uint8_t cmd, uint16_t lengthField, uint8_t status,
                                  const std::vector<uint8_t>& data) {
  const uint8_t idPair[2] = {id, static_cast<uint8_t>(~id)};
  std::vector<uint8_t> bytes = {id,
                                idPair[1],
                                static_cast<uint8_t>(Crc8(idPair, 2) ^ 0xFF),
                                cmd,
                                static_cast<uint8_t>(lengthField),
                                static_cast<uint8_t>(lengthField >> 8),
                                status};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint16_t sum = 0;
  // Starts at the command, leaving out the ID, its complement and the CRC. Command 0x20, length 2,
  // status 0x80 and data {0} add up to 0xA2, sent as A2 00.
  for (std::size_t i = 3; i < bytes.size(); ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  bytes.push_back(static_cast<uint8_t>(sum));
  bytes.push_back(static_cast<uint8_t>(sum >> 8));
  std::string line = "[";
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    line += pair;
  }
  return line + "]\r\n";
}

// A monitoring run against the in-process device model on virtual time.
class RunFixture : public MonitorTexts {
 protected:
  RunFixture() : link(loop, device), host(loop), seq(host, link, view, settings, debug) {
    host.onTimer = [this](int id) { seq.OnTimer(id); };
    // Moves on one second per reading, so clock - 1 is the time last handed out.
    seq.wallClock = [this] { return clock++; };
    seq.versionText = "1.27";
    seq.SeedWriteData(1);
    link.Open("COM3", LineOf(settings), [this](LinkNotification n) { seq.OnResponse(n); });
  }

  bool InRun() const {
    return seq.RunState() == RunStateValue::kRunning ||
           seq.RunState() == RunStateValue::kStopRequested;
  }

  // Starts a run of `count` cycles and runs until it ends (or `limitS` virtual seconds pass).
  void Run(const std::string& count = "3", uint64_t limitS = 600) {
    seq.SetCountText(count);
    seq.OnButton(ctl::kStart);
    RunOn(limitS);
  }
  void RunOn(uint64_t limitS = 600) {
    // The loop counts microseconds: 600 s becomes 600000000. Reaching the limit is not reported,
    // so callers check RunState() afterwards.
    loop.RunUntil([this] { return !InRun(); }, limitS * 1000000);
  }

  // Command codes of the requests sent, in order.
  std::vector<int> Sent() const {
    std::vector<int> codes;
    for (const std::string& f : link.sentFrames) codes.push_back(HexPairValue(f, 7));
    return codes;
  }
  int SentOf(int cmd) const {
    int n = 0;
    for (int c : Sent()) n += c == cmd;
    return n;
  }

  // Field 0 is the UID and command k starts at 1 + 6 * k, which puts the write result in field 7.
  std::vector<std::string> Fields(const CycleRecord& r) const {
    std::vector<std::string> f;
    for (int i = 0; i < CycleRecord::kFieldCount; ++i) f.push_back(r.Field(i));
    return f;
  }

  // Members are constructed in this order, so seq stays after everything its constructor takes.
  VirtualLoop loop;
  DeviceModel device;
  SimLink link;
  VirtualHost host;
  RecordingView view;
  MonitorSettings settings;
  DebugSwitches debug;
  TestSequencer seq;
  std::time_t clock = 1767225600;  // 2026-01-01 00:00:00 UTC
};
