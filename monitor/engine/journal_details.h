#pragma once

#include <functional>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"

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
