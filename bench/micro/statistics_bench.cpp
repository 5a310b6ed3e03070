// Statistics: the cost of one processing-time or RSSI sample when its series already holds
// n - 1 samples. Each iteration fills a fresh series (not timed) and times the n-th sample
// alone, so the figure is the cost at exactly that length.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/view.h"
#include "monitor/engine/measurement_store.h"

namespace {

class NullView : public View {
 public:
  void SetText(int, const std::string&) override {}
};

void RecordTimeSample(MeasurementStore& store, int i) {
  store.RecordTime(kInventory, static_cast<uint16_t>(40 + i % 64));
}

void RecordRssiSample(MeasurementStore& store, int i) {
  store.RecordRssi(kInventory, static_cast<uint8_t>(150 + i % 40), 0, 150, 130);
}

template <void (*Record)(MeasurementStore&, int)>
void BM_Sample(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NullView view;
  MeasurementStore store(view);
  for (auto _ : state) {
    store.ResetRun();
    store.SetResult(kInventory, CmdResult::kOk);
    for (int i = 1; i < n; ++i) Record(store, i);
    const auto start = std::chrono::steady_clock::now();
    Record(store, n);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_RecordTime(benchmark::State& state) { BM_Sample<RecordTimeSample>(state); }
void BM_RecordRssi(benchmark::State& state) { BM_Sample<RecordRssiSample>(state); }

// Fewer iterations for the long series: each one refills 100,000 samples.
#define CORVANE_SAMPLE_BENCH(fn)                                               \
  BENCHMARK(fn)->Arg(1)->UseManualTime()->Iterations(20000)->Repetitions(5);   \
  BENCHMARK(fn)->Arg(1000)->UseManualTime()->Iterations(5000)->Repetitions(5); \
  BENCHMARK(fn)->Arg(100000)->UseManualTime()->Iterations(200)->Repetitions(5)

CORVANE_SAMPLE_BENCH(BM_RecordTime);
CORVANE_SAMPLE_BENCH(BM_RecordRssi);

}  // namespace
