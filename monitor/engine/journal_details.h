#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"

// The host's round trips of one command in a fixed amount of memory at any run length: the
// count, minimum, maximum and average exact, the percentiles from a histogram whose bins are one
// microsecond wide below 16.384 ms (the round trips of the common bit rates, exact) and at most
// 1/8192 of their value above (to about 71 minutes; longer ones share the last bin).
class RoundTripFigures {
 public:
  void Add(double ms);
  uint64_t Count() const { return count_; }
  double Min() const { return min_; }
  double Max() const { return max_; }
  double Average() const { return count_ == 0 ? 0 : sum_ / static_cast<double>(count_); }
  // The nearest-rank percentile (0 < p <= 100) in ms: the sample's bin, at its middle, within
  // the minimum and the maximum. 0 when there is no sample.
  double Percentile(double p) const;

 private:
  std::vector<uint32_t> bins_;  // made at the first sample
  uint64_t count_ = 0;
  double sum_ = 0, min_ = 0, max_ = 0;
};

// What a run's journal knows of the cycles of its report beyond their records: when each began
// on the wall clock and, per command, the host's round trip and the cause of an NG; and the
// times the port was gone. Read from the journal's file as often as asked, never held whole.
class JournalDetails {
 public:
  struct Cycle {
    std::string start;  // ISO 8601 as journaled; empty when the line has none
    struct Command {
      double roundTripMs = -1;  // -1: no answer
      std::string cause;        // empty unless the command failed
    } cmd[kCommandCount];
  };
  struct Gap {
    std::string start, end;              // end empty: the run was cut off while it waited
    std::string lostPort, returnedPort;  // returnedPort empty: the port did not come back
    int cyclesBefore = 0;                // cycles of the report done when the port was lost
  };

  // Reads the journal's gaps and finds where its last batch begins; false with `error` set when
  // the file cannot be read.
  bool Read(const std::string& path, std::string& error);

  // Hands each whole cycle line after the last batch report, in order: the cycles of the report
  // the run writes (a line cut off by a crash left out). False when the file cannot be read
  // again.
  bool ForEachCycle(const std::function<void(const Cycle&)>& visit) const;
  const std::vector<Gap>& Gaps() const { return gaps_; }

 private:
  std::string path_;
  long long firstLine_ = 0;  // the first line after the last batch report
  std::vector<Gap> gaps_;
};
