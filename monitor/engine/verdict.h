#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"

class MeasurementStore;
struct MonitorSettings;

// The limits a command's verdict is judged by; a limit not set is not judged.
struct VerdictLimits {
  std::optional<double> minPass;                               // percent of the executions
  std::array<std::optional<double>, kCommandCount> maxTimeMs;  // per command
  std::array<std::optional<int>, kCommandCount> minRssi;       // per command

  // Whether any limit was given: without one a page shows the pass ratios alone.
  bool Any() const;
};

// What a command's verdict is judged on, as the run's store or a report's records give it.
struct VerdictFigures {
  bool enabled = false;  // a command that is not part of the cycle has no verdict
  int executions = 0, passes = 0;
  std::optional<double> maxTimeMs;  // the longest processing time of a passed command
  std::optional<int> minRssi;       // the lowest RSSI of a passed command
};

// One limit a command missed: what was measured beside what was asked.
struct VerdictMiss {
  enum class Kind { kPassRatio, kTime, kRssi };
  Kind kind = Kind::kPassRatio;
  double measured = 0;             // the longest time, or the lowest RSSI
  double limit = 0;                // percent, milliseconds or RSSI
  int passes = 0, executions = 0;  // of a missed pass ratio
};

// A command's verdict: passed when it meets every limit; each limit missed, and the same as a
// text in the stable English of the console, the JSON summary and the JUnit file.
struct Verdict {
  bool enabled = false;
  bool pass = true;
  std::vector<VerdictMiss> misses;
  std::vector<std::string> failures;
};
Verdict VerdictOf(const VerdictFigures& figures, const VerdictLimits& limits, int k);

// Whether the command k is part of the run's cycle (the inventory always is).
bool CommandEnabled(const MonitorSettings& settings, int k);

// The figures of command k in a run's store, at full precision.
VerdictFigures VerdictFiguresOf(const MeasurementStore& store, bool enabled, int k);
Verdict VerdictOf(const MeasurementStore& store, const MonitorSettings& settings,
                  const VerdictLimits& limits, int k);

// The command-line options of the limits, the same in every program that judges a run:
// --min-pass PERCENT, --max-time CMD=MS and --min-rssi CMD=VALUE (CMD: INVENTORY, WRITE or
// READ, any case).
bool IsVerdictOption(const std::string& option);
// Takes the value of one of them into `limits`; false with `error` set when it is not one the
// option accepts.
bool TakeVerdictOption(const std::string& option, const std::string& value, VerdictLimits& limits,
                       std::string& error);
