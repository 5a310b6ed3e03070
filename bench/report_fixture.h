#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "base/view.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "monitor/settings/monitor_settings.h"

// A store holding `cycles` records of full cycles, every command measured; with `ngEvery` above
// 0, each command fails in one cycle of that many (the commands in different cycles).
inline void FillRun(MeasurementStore& store, int cycles, int ngEvery = 0) {
  store.ResetRun();
  for (int c = 0; c < cycles; ++c) {
    std::array<uint8_t, 8> uid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xE0};
    uid[0] = static_cast<uint8_t>(c);
    store.SetUid(uid);
    for (int k = 0; k < kCommandCount; ++k) {
      const bool ok = ngEvery <= 0 || (c + 7 * k) % ngEvery != 0;
      store.SetResult(k, ok ? CmdResult::kOk : CmdResult::kNg);
      store.CountExecution(k, ok);
      store.ShowCounts(k);
      store.RecordTime(k, static_cast<uint16_t>(40 + (c + k) % 64));
      store.RecordRssi(k, static_cast<uint8_t>(150 + c % 40), 0, 150, 130);
    }
    store.StoreRecord();
    store.CountCycle();
  }
  store.ShowElapsed(123456);
}

// A run of `cycles` full cycles (see FillRun) and the data of its report, for the benchmarks of
// the report; large, so made on the heap.
class BenchRun {
 public:
  explicit BenchRun(int cycles, int ngEvery = 0) : store_(view_), cycles_(cycles) {
    FillRun(store_, cycles, ngEvery);
    settings_.name = "ttyUSB0";
  }
  ReportData Data() const {
    ReportData data;
    data.settings = &settings_;
    data.store = &store_;
    data.versionText = "1.0.2.7";
    data.firmwareText = "CVRW-1.05";
    data.testCount = cycles_;
    return data;
  }
  static std::tm When() {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    return when;
  }

 private:
  class NullView : public View {
   public:
    void SetText(int, const std::string&) override {}
  };
  NullView view_;
  MeasurementStore store_;
  MonitorSettings settings_;
  int cycles_;
};
