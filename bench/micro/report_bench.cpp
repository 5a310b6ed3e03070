// The report of a run of 100,000 cycles: formatting every record and writing the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "base/string_table.h"
#include "base/view.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "resources/string_tables.h"

namespace {

// Stands in for a real display, so the store can be filled and the report written without a
// window.
class NullView : public View {
 public:
  // Drops the text, which keeps display work out of the benchmark.
  void SetText(int, const std::string&) override {}
};

// A store holding `cycles` records of full cycles, every command measured.
void FillRun(MeasurementStore& store, int cycles) {
  store.ResetRun();
  for (int c = 0; c < cycles; ++c) {
    std::array<uint8_t, 8> uid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xE0};
    // The cast wraps at 256, so the run cycles through 256 different UIDs: cycle 255 gives 0xFF
    // and cycle 256 gives 0x00 again.
    uid[0] = static_cast<uint8_t>(c);
    store.SetUid(uid);
    for (int k = 0; k < kCommandCount; ++k) {
      store.SetResult(k, CmdResult::kOk);
      store.CountExecution(k, true);
      store.ShowCounts(k);
      // Times run from 40 to 103 and shift by one per command: cycle 63 gives 103 for command 0
      // and 40 for command 1.
      store.RecordTime(k, static_cast<uint16_t>(40 + (c + k) % 64));
      // The sum stays between 150 and 189, so it fits in a byte.
      store.RecordRssi(k, static_cast<uint8_t>(150 + c % 40), 0, 150, 130);
    }
    store.StoreRecord();
    store.CountCycle();
  }
  store.ShowElapsed(123456);
}

void BM_WriteReport(benchmark::State& state) {
  SetStringTable(MonitorStringTable());
  const int cycles = static_cast<int>(state.range(0));
  NullView view;
  auto store = std::make_unique<MeasurementStore>(view);
  FillRun(*store, cycles);
  MonitorSettings settings;
  settings.name = "ttyUSB0";
  ReportData data;
  data.settings = &settings;
  data.store = store.get();
  data.versionText = "1.0.2.7";
  data.firmwareText = "CVRW-1.05";
  data.testCount = cycles;
  // One path serves all iterations, so a single file is left to measure and remove afterwards.
  const std::string path =
      (std::filesystem::temp_directory_path() / "corvane-report-bench.csv").string();
  // tm_year counts from 1900 and tm_mon stays 0 for January, so this is 1 January 2026.
  std::tm when{};
  when.tm_year = 126;
  when.tm_mday = 1;
  for (auto _ : state) {
    if (!WriteReport(path, when, data)) state.SkipWithError("report not written");
  }
  std::error_code ec;
  // The size has to be read before the file is removed below.
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
  state.counters["record_bytes"] = sizeof(CycleRecord);
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteReport)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
