#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

class TestSequencer;
struct MonitorSettings;

// The limits a command's verdict is judged by; a limit not set is not judged.
struct VerdictLimits {
  std::optional<double> minPass;                   // percent of the executions
  std::array<std::optional<double>, 3> maxTimeMs;  // per command
  std::array<std::optional<int>, 3> minRssi;       // per command
};

// A command's verdict: passed when it meets every limit; each limit missed, as a text.
struct Verdict {
  bool enabled = false;  // a command that is not part of the cycle has no verdict
  bool pass = true;
  std::vector<std::string> failures;
};
Verdict VerdictOf(const TestSequencer& seq, const MonitorSettings& settings,
                  const VerdictLimits& limits, int k);

// The names of the commands in the report and the files: "INVENTORY", "WRITE", "READ".
const char* CommandName(int k);

// What a script gates a run on, from the figures the report carries.

// Whether the command k is part of the run's cycle (the inventory always is).
bool CommandEnabled(const MonitorSettings& settings, int k);

// The enabled commands whose pass ratio (passes / executions, as the report's PASS and EXEC) is
// below `percent`, each as "WRITE 90% (9/10)"; a command that never ran counts as below any
// percent above 0.
std::vector<std::string> CommandsBelow(const TestSequencer& seq, const MonitorSettings& settings,
                                       double percent);

// What the summary tells beside the run's own figures.
struct SummaryContext {
  std::string reportPath;  // empty: none written
  int exitStatus = 0;
  VerdictLimits limits;
  std::optional<int> stopAfterFailures;
  bool stoppedByRule = false;
  std::string journalPath;   // the cycles' details are read from it; empty: none
  int reconnectSeconds = 0;  // how long the run waited for a lost port
};

// The run's summary as one JSON object: the exit status, the report's path (null when none was
// written), elapsed time, cycles, the device, per command its counts, ratio and verdict, the time
// and RSSI statistics at full precision (null where there is no sample), the host's round trips
// and the count of each cause of NG; the stop rule; the times the port was gone; every cycle of the
// report with its details as the journal holds them; and the settings by section and key as the
// settings file names them, TEST_COUNT being the run's count. Written to `path` whole or not at
// all.
bool WriteSummaryJson(const std::string& path, const TestSequencer& seq,
                      const MonitorSettings& settings, const SummaryContext& context);
