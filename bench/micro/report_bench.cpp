// The report of a run of 100,000 cycles: formatting every record and writing the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "base/string_table.h"
#include "base/view.h"
#include "bench/report_fixture.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "resources/string_tables.h"

namespace {

class NullView : public View {
 public:
  void SetText(int, const std::string&) override {}
};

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
  const std::string path =
      (std::filesystem::temp_directory_path() / "corvane-report-bench.csv").string();
  std::tm when{};
  when.tm_year = 126;
  when.tm_mday = 1;
  for (auto _ : state) {
    if (!WriteReport(path, when, data)) state.SkipWithError("report not written");
  }
  std::error_code ec;
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
  state.counters["record_bytes"] = sizeof(CycleRecord);
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteReport)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
