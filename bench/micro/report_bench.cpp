// The report of a run of 100,000 cycles: formatting every record and writing the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "base/string_table.h"
#include "bench/report_fixture.h"
#include "monitor/engine/report_writer.h"
#include "resources/string_tables.h"

namespace {

void BM_WriteReport(benchmark::State& state) {
  SetStringTable(MonitorStringTable());
  const int cycles = static_cast<int>(state.range(0));
  // Built before the timed loop, so filling the records is not measured. `data` holds pointers
  // into this run, which therefore has to outlive the loop.
  const auto run = std::make_unique<BenchRun>(cycles);
  const ReportData data = run->Data();
  const std::string path =
      (std::filesystem::temp_directory_path() / "corvane-report-bench.csv").string();
  const std::tm when = BenchRun::When();
  for (auto _ : state) {
    if (!WriteReport(path, when, data)) state.SkipWithError("report not written");
  }
  // The error_code overloads do not throw, so the counter and the removal still run after a failed
  // write; file_size then yields its error value rather than a size.
  std::error_code ec;
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
  state.counters["record_bytes"] = sizeof(CycleRecord);
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteReport)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
