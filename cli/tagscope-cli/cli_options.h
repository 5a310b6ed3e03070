#pragma once

#include <optional>
#include <string>

// Command line of tagscope-cli:
//   tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH] [--quiet]
struct CliOptions {
  std::string settingsFile;          // empty: the newest file of ./INI
  std::optional<std::string> port;   // overrides [COM] NAME
  std::optional<std::string> count;  // overrides [BASE] TEST_COUNT, as typed
  std::string reportPath;            // empty: "%Y%m%d%H%M%S.csv" in the current directory
  bool quiet = false;
  bool help = false;
};

// False with `error` set when the command line is not understood.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);

const char* CliUsage();

// A test count as typed: a decimal number, or nothing when the text is not one.
std::optional<long long> ParseCount(const std::string& text);

// Exit statuses.
inline constexpr int kExitFinished = 0;
inline constexpr int kExitUsage = 2;  // also a refused settings file or a bad test count
inline constexpr int kExitPort = 3;
inline constexpr int kExitCommunication = 4;
inline constexpr int kExitReport = 5;
inline constexpr int kExitInterrupted = 130;
