// Statistics: the cost of one processing-time or RSSI sample when its series already holds
// n - 1 samples, for n = 1, 1,000 and 100,000. Each measurement fills a fresh series (not timed)
// and times the n-th sample alone, so the figure is the cost at exactly that length.
//
// Every iteration does the same work before the timed sample, whatever n: the other series of
// the store are padded so that 101,000 samples precede it in all, and the last 1,000 of them go
// to one other series. Without that, the long fill itself (tens of milliseconds on a busy
// machine) leaves the core in another state than the short one and the timed call pays for it,
// which has nothing to do with the length of the series.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/view.h"
#include "monitor/engine/measurement_store.h"

namespace {

constexpr int kPrecedingSamples = 101000;
constexpr int kLastOther = 1000;

class NullView : public View {
 public:
  void SetText(int, const std::string&) override {}
};

void RecordTimeSample(MeasurementStore& store, int k, int i) {
  store.RecordTime(k, static_cast<uint16_t>(40 + i % 64));
}

void RecordRssiSample(MeasurementStore& store, int k, int i) {
  store.RecordRssi(k, static_cast<uint8_t>(150 + i % 40), 0, 150, 130);
}

// The three lengths are measured in turn within each iteration, so that all three meet the same
// load of the machine; each counter is the median of its single-call times.
template <void (*Record)(MeasurementStore&, int, int)>
void BM_Sample(benchmark::State& state) {
  constexpr int kLengths[] = {1, 1000, 100000};
  NullView view;
  MeasurementStore store(view);
  std::vector<double> times[3];
  for (auto _ : state) {
    double total = 0;
    for (int l = 0; l < 3; ++l) {
      const int n = kLengths[l];
      store.ResetRun();
      for (int k = 0; k < kCommandCount; ++k) store.SetResult(k, CmdResult::kOk);
      const int padding = kPrecedingSamples - (n - 1) - kLastOther;
      for (int i = 0; i < padding; ++i) Record(store, kRead, i);
      for (int i = 1; i < n; ++i) Record(store, kInventory, i);
      for (int i = 0; i < kLastOther; ++i) Record(store, kWrite, i);
      const auto start = std::chrono::steady_clock::now();
      Record(store, kInventory, n);
      const auto end = std::chrono::steady_clock::now();
      const double seconds = std::chrono::duration<double>(end - start).count();
      total += seconds;
      times[l].push_back(seconds * 1e9);
    }
    state.SetIterationTime(total / 3);
  }
  // The mean of single calls is at the mercy of the odd interrupt; the median is not.
  double median[3];
  for (int l = 0; l < 3; ++l) {
    std::nth_element(times[l].begin(), times[l].begin() + times[l].size() / 2, times[l].end());
    median[l] = times[l][times[l].size() / 2];
    state.counters["median_ns_" + std::to_string(kLengths[l])] = median[l];
  }
  state.counters["median_100k_over_1"] = median[2] / median[0];
}

void BM_RecordTime(benchmark::State& state) { BM_Sample<RecordTimeSample>(state); }
void BM_RecordRssi(benchmark::State& state) { BM_Sample<RecordRssiSample>(state); }

BENCHMARK(BM_RecordTime)->UseManualTime()->Iterations(151);
BENCHMARK(BM_RecordRssi)->UseManualTime()->Iterations(151);

}  // namespace
