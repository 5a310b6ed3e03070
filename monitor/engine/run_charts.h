#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"

// What the charts of a run show, for the chart window and the HTML report alike: the per-cycle
// series of each command, their reduction to pixel columns, the histogram of the processing
// times and the ticks of an axis.

// One command's values of every cycle, NaN where nothing was measured.
struct CommandSeries {
  std::vector<float> time;  // processing time, ms
  std::vector<float> rssi;
  std::vector<uint8_t> failed;  // the command's result was one of the NG results

  std::size_t size() const { return time.size(); }
  void Add(double timeMs, double rssiValue, bool ng);
  void Clear();
};

struct RunSeries {
  CommandSeries cmd[kCommandCount];

  std::size_t size() const { return cmd[0].size(); }
  void Append(const CycleRecord& record);
  void Clear();
};

// The values of one pixel column: their least, greatest and mean (a drift shows in the means
// where the spans of a long run fill a band), and the least and greatest of the failed cycles
// that have a value. A failed cycle without one (its answer or its query was lost) still counts:
// it is marked at the foot of the plot.
struct ColumnSpan {
  bool any = false;
  bool anyFailed = false;         // a failed cycle with a value: failedLo, failedHi
  bool failedUnmeasured = false;  // a failed cycle without a value
  float lo = 0, hi = 0, mean = 0;
  float failedLo = 0, failedHi = 0;
};

// Cycles [first, last) of `values` spread over `columns` pixel columns, each column the span of
// its cycles: a line drawn through the spans shows every outlier at any run length, and costs
// two points a column.
std::vector<ColumnSpan> ColumnSpans(const std::vector<float>& values,
                                    const std::vector<uint8_t>& failed, std::size_t first,
                                    std::size_t last, int columns);

// The cycle number (from 1) that column `c` of ColumnSpans(..., first, last, columns) stands
// for: the middle of its cycles, so with a column a cycle, cycle n lies at n.
double ColumnCycle(std::size_t first, std::size_t last, int columns, int c);

// The x axis of a series: cycle numbers `lo` to `hi` across [left, left + width], the first cycle
// shown on the left edge and the last on the right edge, as the ticks are drawn.
struct CycleAxis {
  double left = 0, width = 1;
  double lo = 1, hi = 1;
  double X(double cycle) const {
    return hi > lo ? left + (cycle - lo) / (hi - lo) * width : left + width / 2;
  }
};

// Least and greatest measured value of cycles [first, last); false when none was measured.
bool ValueRange(const std::vector<float>& values, std::size_t first, std::size_t last, float& lo,
                float& hi);

// Counts of the measured values in bins of equal width. The width is a whole number of
// `quantum` (the device's time unit) so that no bin is emptied by the quantisation, and the
// edges lie half a quantum off the values. Failed cycles are counted apart.
struct Histogram {
  double lo = 0;
  double width = 1;
  std::vector<int> ok;
  std::vector<int> failed;

  int Total() const;
  int Highest() const;  // the largest bin, ok and failed together
};
Histogram HistogramOf(const std::vector<float>& values, const std::vector<uint8_t>& failed,
                      double quantum, int maxBins);

// The labels of a histogram's average and ±3σ lines: each beside its line (`side` -1 left of it,
// 0 centred on it, 1 right of it) within [left, right], in the first row where it overlaps no
// label placed before it. Labels are placed in the order given, so the first keeps the top row.
struct MarkLabel {
  double lineX = 0, width = 0;
  int side = 0;
  double left = 0;  // out: where the label's text starts
  int row = 0;      // out: 0 the top row
};
void PlaceMarkLabels(std::vector<MarkLabel>& labels, double left, double right);

// The value range a series is drawn over: its values' range with a margin, never empty.
void PaddedRange(float lo, float hi, double& outLo, double& outHi);

// The text of a tick of an axis whose ticks are `step` apart: as many decimals as the step needs
// (locale-independent).
std::string AxisTickText(double v, double step);

// About `count` round ticks (1, 2 or 5 times a power of ten) within [lo, hi].
std::vector<double> AxisTicks(double lo, double hi, int count);

// The millisecond step of a processing-time answer.
inline constexpr double kTimeQuantumMs = 0.24414;
