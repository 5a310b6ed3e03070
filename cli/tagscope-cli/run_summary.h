#pragma once

#include <optional>
#include <string>
#include <vector>

#include "monitor/engine/verdict.h"

class TestSequencer;
struct MonitorSettings;

// What a script gates a run on, from the figures the report carries.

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
