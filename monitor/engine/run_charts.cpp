/*
 * Reduces the per-cycle values of a run to what a chart draws: pixel column spans, histogram bins,
 * axis ticks and label positions. RunSeries collects one time, one RSSI value and one failure flag
 * per command and cycle, and the free functions work on those vectors without keeping any state. A
 * gap is a NaN throughout, and the loops rely on comparisons with NaN being false to pass over it.
 * ColumnSpans and ColumnCycle split the cycles by the same formula, so a span and its x position
 * belong together only while both get the same range and column count.
 */
#include "monitor/engine/run_charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "monitor/engine/measurement_store.h"
#include "monitor/engine/record_columns.h"
#include "protocol/commands.h"

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// A command that did not run has the result kNone and is not a failure.
bool Failed(CmdResult r) { return r != CmdResult::kNone && r != CmdResult::kOk; }

}  // namespace

// The three vectors grow together, so index i is the same cycle in each; ColumnSpans and
// HistogramOf look up values and flags by that shared index.
void CommandSeries::Add(double timeMs, double rssiValue, bool ng) {
  time.push_back(static_cast<float>(timeMs));
  rssi.push_back(static_cast<float>(rssiValue));
  failed.push_back(ng ? 1 : 0);
}

void CommandSeries::Clear() {
  time.clear();
  rssi.clear();
  failed.clear();
}

// Every command gets an entry each cycle, also when it did not run. That keeps the series equally
// long, which RunSeries::size relies on when it asks only the first.
void RunSeries::Append(const CycleRecord& record) {
  for (int k = 0; k < kCommandCount; ++k) {
    const CycleRecord::Command& c = record.cmd[k];
    cmd[k].Add(ColumnOf(RecordField::kTime).value(c), ColumnOf(RecordField::kRssi).value(c),
               Failed(c.result));
  }
}

void RunSeries::Clear() {
  for (CommandSeries& s : cmd) s.Clear();
}

std::vector<ColumnSpan> ColumnSpans(const std::vector<float>& values,
                                    const std::vector<uint8_t>& failed, std::size_t first,
                                    std::size_t last, int columns) {
  std::vector<ColumnSpan> spans(static_cast<std::size_t>(std::max(columns, 0)));
  last = std::min(last, values.size());
  if (columns <= 0 || first >= last) return spans;
  const std::size_t n = last - first;
  // Flags that do not reach `last` are ignored altogether, and no column then shows a failure.
  const bool failures = failed.size() >= last;
  // Column c takes cycles [n * c / columns, n * (c + 1) / columns): whole bounds, no division
  // per value. A comparison with NaN is false, so a gap needs no test of its own and the loop
  // over the values stays a plain min/max the compiler can vectorise; the failed cycles, few,
  // are looked up apart.
  for (std::size_t c = 0; c < spans.size(); ++c) {
    ColumnSpan& s = spans[c];
    // Ten cycles on 4 columns give the bounds 0, 2, 5, 7, 10: no cycle is lost or taken twice.
    // With fewer cycles than columns some columns are empty and keep `any` false; 2 cycles on 4
    // columns fill only columns 1 and 3.
    const std::size_t from = first + n * c / spans.size();
    const std::size_t to = first + n * (c + 1) / spans.size();
    // Starting from +infinity and -infinity, `lo <= hi` below holds only once a measured value was
    // seen, which also keeps `count` from being 0 in the mean.
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
      const float v = values[i];
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      const bool measured = v == v;
      sum += measured ? v : 0.0f;
      count += measured;
    }
    if (lo <= hi) {
      s.any = true;
      s.lo = lo;
      s.hi = hi;
      s.mean = static_cast<float>(sum / static_cast<double>(count));
    }
    if (!failures) continue;
    float flo = std::numeric_limits<float>::infinity(), fhi = -flo;
    const uint8_t* f = failed.data();
    // The search looks for exactly 1, the value Add stores for a failure; another nonzero flag
    // would be passed over here, though HistogramOf would count it.
    for (const uint8_t* q = std::find(f + from, f + to, 1); q != f + to;
         q = std::find(q + 1, f + to, 1)) {
      const float v = values[static_cast<std::size_t>(q - f)];
      flo = v < flo ? v : flo;
      fhi = v > fhi ? v : fhi;
      s.failedUnmeasured = s.failedUnmeasured || !(v == v);
    }
    if (flo <= fhi) {
      s.anyFailed = true;
      s.failedLo = flo;
      s.failedHi = fhi;
    }
  }
  return spans;
}

double ColumnCycle(std::size_t first, std::size_t last, int columns, int c) {
  if (columns <= 0 || last <= first) return double(first) + 1;
  const std::size_t n = last - first, cols = static_cast<std::size_t>(columns);
  const std::size_t cc = static_cast<std::size_t>(std::max(c, 0));
  // The bounds have to stay the same as in ColumnSpans. With 10 cycles on 4 columns, column 1
  // covers indices 2 to 4, which are cycles 3 to 5, and the result is (2 + 1 + 5) / 2 = 4.
  const std::size_t from = first + n * cc / cols, to = first + n * (cc + 1) / cols;
  // Cycles from + 1 .. to, counted from 1.
  return (double(from) + 1 + double(to)) / 2;
}

bool ValueRange(const std::vector<float>& values, std::size_t first, std::size_t last, float& lo,
                float& hi) {
  last = std::min(last, values.size());
  // NaN compares false: the gaps drop out of the plain min/max by themselves.
  float l = std::numeric_limits<float>::infinity(), h = -l;
  for (std::size_t i = first; i < last; ++i) {
    const float v = values[i];
    l = v < l ? v : l;
    h = v > h ? v : h;
  }
  // With nothing measured the infinities are still in place, and `lo` and `hi` are left as the
  // caller set them.
  if (!(l <= h)) return false;
  lo = l;
  hi = h;
  return true;
}

int Histogram::Total() const {
  int n = 0;
  for (std::size_t i = 0; i < ok.size(); ++i) n += ok[i] + failed[i];
  return n;
}

int Histogram::Highest() const {
  int n = 0;
  for (std::size_t i = 0; i < ok.size(); ++i) n = std::max(n, ok[i] + failed[i]);
  return n;
}

Histogram HistogramOf(const std::vector<float>& values, const std::vector<uint8_t>& failed,
                      double quantum, int maxBins) {
  Histogram h;
  float lo = 0, hi = 0;
  if (!ValueRange(values, 0, values.size(), lo, hi) || maxBins < 1) return h;
  // With quantum 1, values from 2 to 11 and maxBins 4, the lower edge is 1.5 and the range holds
  // 10 quanta. The width becomes ceil(10 / 4) = 3 quanta, and 4 bins with edges 1.5, 4.5, 7.5,
  // 10.5 and 13.5 result. `quantum` has to be positive.
  h.lo = lo - quantum / 2;
  const double quanta = std::floor((hi - h.lo) / quantum) + 1;
  h.width = quantum * std::ceil(quanta / maxBins);
  // The count follows from the rounded-up width and can be below maxBins: 10 quanta with maxBins 6
  // give a width of 2 and 5 bins.
  const int bins = static_cast<int>(std::floor((hi - h.lo) / h.width)) + 1;
  h.ok.assign(static_cast<std::size_t>(bins), 0);
  h.failed.assign(static_cast<std::size_t>(bins), 0);
  const double perWidth = 1 / h.width;
  const bool failures = failed.size() >= values.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    if (!(v == v)) continue;  // not measured
    // The clamp keeps a value that rounding pushes over an outer edge inside the vectors.
    const int b = std::clamp(static_cast<int>((v - h.lo) * perWidth), 0, bins - 1);
    (failures && failed[i] != 0 ? h.failed : h.ok)[static_cast<std::size_t>(b)]++;
  }
  return h;
}

std::vector<double> AxisTicks(double lo, double hi, int count) {
  std::vector<double> ticks;
  if (!(hi > lo) || count < 1) {
    ticks.push_back(lo);
    return ticks;
  }
  // The step is the first of 1, 2, 5 or 10 times the power of ten that reaches the rough step. For
  // 3 to 47 with count 5, rough is 8.8 and the step 10, giving ticks at 10, 20, 30 and 40.
  const double rough = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= rough) break;
  }
  // Adding steps gathers rounding error; the small tolerance keeps a tick that should fall on
  // `hi`, and a tick that misses zero by as little becomes exactly 0.
  for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) {
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

void PlaceMarkLabels(std::vector<MarkLabel>& labels, double left, double right) {
  constexpr double kGap = 3;  // between a line and its label, and between two labels
  for (std::size_t i = 0; i < labels.size(); ++i) {
    MarkLabel& l = labels[i];
    double x = l.side < 0   ? l.lineX - kGap - l.width
               : l.side > 0 ? l.lineX + kGap
                            : l.lineX - l.width / 2;
    // A label wider than the space starts at `left` and runs over on the right.
    l.left = std::max(left, std::min(x, right - l.width));
    // The search ends at row i at the latest: the i labels before this one can occupy only rows 0
    // to i - 1.
    for (l.row = 0;; ++l.row) {
      bool free = true;
      for (std::size_t j = 0; j < i && free; ++j) {
        const MarkLabel& o = labels[j];
        free = o.row != l.row || l.left + l.width + kGap <= o.left ||
               o.left + o.width + kGap <= l.left;
      }
      if (free) break;
    }
  }
}

void PaddedRange(float lo, float hi, double& outLo, double& outHi) {
  // The margin is 6% of the range, so 10 to 20 becomes 9.4 to 20.6. Equal values get 5% of their
  // size but at least 1: 100 gives 95 to 105, and 0 gives -1 to 1.
  const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::abs(double(hi)) * 0.05);
  outLo = lo - pad;
  outHi = hi + pad;
}

std::string AxisTickText(double v, double step) {
  // A step of 0.05 needs two decimals, since 0.05 and 0.5 are below 0.999 and 5 is not. Comparing
  // with 0.999 instead of 1 keeps rounding in the product from adding a decimal; four is the
  // limit.
  int decimals = 0;
  while (decimals < 4 && step * std::pow(10.0, decimals) < 0.999) ++decimals;
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string s(buffer, r.ptr);
  // A small negative value can round to "-0.0"; the sign goes when nothing but zeros and the point
  // follow it.
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}
