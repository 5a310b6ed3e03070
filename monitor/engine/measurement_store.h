#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"
#include "monitor/engine/record_log.h"

class View;

// Number format F of times and their statistics.
std::string FormatTime(double ms);
// "%02d:%02d:%02d.%03d"; the hours are not limited to two digits.
std::string FormatElapsed(uint32_t ms);

// Running statistics of one sample series: the average as sum / count and the population
// deviation by Welford's update, so a sample costs the same at any run length.
struct RunningStats {
  int count = 0;
  double sum = 0;
  double mean = 0;  // Welford's mean, used for the squared deviations
  double m2 = 0;    // sum of squared deviations from the mean

  void Add(double x);
  double Average() const { return count == 0 ? 0 : sum / count; }
  double Deviation() const;
};

// How often each value of a sample series came: the exact minimum, maximum and percentiles of a
// run of any length in a fixed amount of memory (the device's values are small integers).
class SampleHistogram {
 public:
  explicit SampleHistogram(std::size_t values) : values_(values) {}
  void Add(unsigned value);
  // Takes back one sample of `value` added before.
  void Remove(unsigned value);
  void Clear();
  uint32_t Count() const { return count_; }
  unsigned Min() const { return min_; }
  unsigned Max() const { return max_; }
  // The nearest-rank percentile (0 < p <= 100): the smallest sample that at least p % of the
  // samples do not exceed. 0 when there is no sample.
  unsigned Percentile(double p) const;

 private:
  std::size_t values_;
  std::vector<uint32_t> bins_;  // made at the first sample
  uint32_t count_ = 0;
  unsigned min_ = 0, max_ = 0;
};

// The host's round trips of one command, in microseconds.
struct RoundTripStats {
  RunningStats stats;
  int64_t min = 0, max = 0;
  void Add(int64_t us);
};

// Counts, statistics and cycle records of a monitoring run, and the displays they feed.
class MeasurementStore {
 public:
  explicit MeasurementStore(View& view);

  // Empties everything and the displays: counts, statistics, records, cycles, UID, RX input.
  void ResetRun();

  // The result of command k in the current cycle; set before its time and RSSI are recorded.
  void SetResult(int k, CmdResult result) { current_.cmd[k].result = result; }
  CmdResult Result(int k) const { return current_.cmd[k].result; }

  void RecordTime(int k, uint16_t units);
  void RecordRssi(int k, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3);
  // A query that failed: its display is left empty.
  void ClearTimeDisplay(int k);
  void ClearRssiDisplay(int k);

  void CountExecution(int k, bool success);
  void ShowCounts(int k);

  // The UID of this cycle's inventory; shown when it differs from the previous one.
  void SetUid(const std::array<uint8_t, 8>& uid);

  void StoreRecord();
  // The record stored last (an empty one before the first).
  const CycleRecord& LastRecord() const { return last_; }
  int CountCycle() { return ++cyclesDone_; }
  int CyclesDone() const { return cyclesDone_; }
  // Counts the resets: a reader that follows the records sees a new run by it.
  unsigned Generation() const { return generation_; }

  // A cycle cut off before its end (the port was lost) is taken back whole, as if it had never
  // begun: MarkCycle at its start notes the counts and statistics, DiscardCycle returns to them
  // and to their displays, and empties the record being filled.
  void MarkCycle();
  void DiscardCycle();

  // Shows `ms` of running time in the elapsed-time display.
  void ShowElapsed(uint32_t ms);

  // Read access for the report and the console runner.
  const RecordLog& Records() const { return records_; }
  const CycleRecord& Current() const { return current_; }
  int Executions(int k) const { return executions_[k]; }
  int Successes(int k) const { return successes_[k]; }
  // Whole percent of command k's executions that succeeded (0 before the first).
  int PassPercent(int k) const;
  // PASS, EXEC and RATIO of command k as the report's rating line and the counts displays give
  // them: successes, executions and whole percent, all three empty before its first execution.
  std::array<std::string, 3> RatingFields(int k) const;
  const RunningStats& TimeStats(int k) const { return time_[k]; }
  const RunningStats& RssiStats(int k) const { return rssi_[k]; }
  // The same samples by value: processing times in units of the answer, RSSI values.
  const SampleHistogram& TimeHistogram(int k) const { return timeHistogram_[k]; }
  const SampleHistogram& RssiHistogram(int k) const { return rssiHistogram_[k]; }

  // The host's round trip of command k's request, and the cause of a failed command k.
  void RecordRoundTrip(int k, int64_t us) { roundTrip_[k].Add(us); }
  const RoundTripStats& RoundTrip(int k) const { return roundTrip_[k]; }
  void CountCause(int k, const std::string& cause) {
    ++causes_[k][cause];
    mark_.causeAdded[k] = cause;
  }
  const std::map<std::string, int>& Causes(int k) const { return causes_[k]; }

  // The texts shown in the statistics, count and ratio displays.
  struct DisplayTexts {
    std::string timeAverage, timeDeviation, timeDeviation3;
    std::string rssiAverage, rssiDeviation;
    std::string counts, ratio;
  };
  const DisplayTexts& Texts(int k) const { return texts_[k]; }
  const std::string& ElapsedText() const { return elapsedText_; }

 private:
  void SetColor(int id, int slot, uint32_t color);
  // Shows the value of a command's answer in display `id`, its background (colour `slot`) by the
  // command's result; gives that result.
  CmdResult ShowAnswer(int k, int id, int slot, const std::string& text);
  void ShowTexts(int k);

  // What MarkCycle noted. A command adds at most one time, one RSSI and one cause per cycle, so
  // the histograms and causes keep only what this cycle added.
  struct CycleMark {
    int executions[kCommandCount] = {};
    int successes[kCommandCount] = {};
    RunningStats time[kCommandCount];
    RunningStats rssi[kCommandCount];
    RoundTripStats roundTrip[kCommandCount];
    DisplayTexts texts[kCommandCount];
    int timeAdded[kCommandCount] = {-1, -1, -1};  // the sample added since, or -1
    int rssiAdded[kCommandCount] = {-1, -1, -1};
    std::string causeAdded[kCommandCount];
  };
  CycleMark mark_;
  View& view_;
  int executions_[kCommandCount] = {};
  int successes_[kCommandCount] = {};
  RunningStats time_[kCommandCount];
  RunningStats rssi_[kCommandCount];
  SampleHistogram timeHistogram_[kCommandCount] = {SampleHistogram(65536), SampleHistogram(65536),
                                                   SampleHistogram(65536)};
  SampleHistogram rssiHistogram_[kCommandCount] = {SampleHistogram(256), SampleHistogram(256),
                                                   SampleHistogram(256)};
  RoundTripStats roundTrip_[kCommandCount];
  std::map<std::string, int> causes_[kCommandCount];
  DisplayTexts texts_[kCommandCount];
  uint32_t colors_[2 * kCommandCount];  // backgrounds of the time and RSSI value displays
  int cyclesDone_ = 0;
  unsigned generation_ = 0;
  std::string elapsedText_ = "00:00:00.000";
  std::string previousUid_;
  CycleRecord current_;
  CycleRecord last_;
  RecordLog records_;
};
