#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/edit_integer.h"
#include "monitor/engine/verdict.h"

// Command line of tagscope-cli (CliUsage() for the short form, CliHelp() for the whole of it).
struct CliOptions {
  std::string settingsFile;              // empty: the newest file of ./INI
  std::optional<std::string> port;       // overrides [COM] NAME
  std::optional<std::string> count;      // overrides [BASE] TEST_COUNT, as typed
  std::string reportPath;                // empty: a "%Y%m%d%H%M%S.csv" of its own (see CliHelp)
  std::string htmlPath;                  // the HTML report of the same run besides; empty: none
  std::string summaryJson;               // empty: no summary file
  std::string junitPath;                 // empty: no JUnit file
  bool keepJournal = false;              // keep the run's journal after a normal end
  std::optional<int> stopAfterFailures;  // consecutive failed cycles that stop the run
  std::optional<int> reconnectSeconds;   // overrides RECONNECT of debug.ini
  VerdictLimits limits;                  // --min-pass, --max-time, --min-rssi
  bool quiet = false;
  bool help = false;
};

// False with `error` set when the command line is not understood.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);

// The synopsis, printed with a usage error and when the program is started without arguments.
const char* CliUsage();
// --help: every option, the files read from the current folder, the signals, the exit statuses.
const char* CliHelp();

// Exit statuses. A shell reports 128 + n for a process killed by signal n, so the status of an
// interrupted run that ended in order lies below 128, where no signal can produce it.
inline constexpr int kExitFinished = 0;
inline constexpr int kExitUsage = 2;  // also a refused or unreadable settings file, a bad count
inline constexpr int kExitPort = 3;
inline constexpr int kExitCommunication = 4;
inline constexpr int kExitReport = 5;        // also the summary file
inline constexpr int kExitBelowMinPass = 6;  // a command's verdict failed (any of its limits)
inline constexpr int kExitInterrupted = 7;   // stopped by a signal, the report written
inline constexpr int kExitStopRule = 8;      // stopped by --stop-after-failures, the report written
