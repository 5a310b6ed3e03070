#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/line_settings.h"

// Command line of corvane-cmd:
//   corvane-cmd --port NAME [--baud B] [--data 7|8] [--parity none|odd|even] [--stop 1|2]
//               [--id N] [--timeout MS] [--trace DIR] CMD [BYTE ...]
// CMD and the BYTEs are hexadecimal ("FF", "0xff"); a BYTE of more than two digits is a run of
// bytes ("0102A0" = 01 02 A0). The rest is decimal.

// Exit statuses.
inline constexpr int kExitStatusZero = 0;
inline constexpr int kExitOtherStatus = 1;
inline constexpr int kExitUsage = 2;  // also: the port cannot be opened
inline constexpr int kExitNoAnswer = 3;
inline constexpr int kExitBadLine = 4;

struct CmdRequest {
  std::string port;
  LineSettings line;  // 115,200, 8 data bits, no parity, one stop bit
  uint8_t deviceId = 0;
  std::optional<uint32_t> timeoutMs;  // default: the response-time allowance of the baud rate
  std::string traceFolder;            // keep rs485.log there; empty: the trace is not kept
  uint8_t command = 0;
  std::vector<uint8_t> data;
};

struct CmdParse {
  enum class Kind { kRun, kHelp, kError };
  Kind kind = Kind::kError;
  CmdRequest request;
  std::string error;  // for kError: one line saying what is wrong
};

// `args` without the program name.
CmdParse ParseCmdArgs(const std::vector<std::string>& args);

std::string CmdUsage();

// How long to wait for the answer: --timeout, or the allowance of the baud rate (ten times that
// for the last step of the factory reset, 0xFC with q0 = 255).
uint32_t CmdTimeoutMs(const CmdRequest& request);
