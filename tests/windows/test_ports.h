#pragma once

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The COM ports that make test-windows maps to pseudo-terminals of the host before the tests
// run (scripts/windows-tests.sh). Each is named by an environment variable; a test whose port
// is not there skips.
//   CORVANE_TEST_ECHO_PORTS   comma-separated, loopbacks: every byte written comes back
//   CORVANE_TEST_SIM_PORT     corvane-sim, device ID 0, 115,200 bit/s, 8N1, one tag
//   CORVANE_TEST_BAD_SIM_PORT corvane-sim whose every answer has a wrong check byte
//   CORVANE_TEST_SLOW_SIM_PORT corvane-sim at 9,600 bit/s with two stop bits
//   CORVANE_TEST_VANISHING_PORT echoes the first bytes written, then hangs up for good
inline std::string TestPort(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::string(value) : std::string();
}

inline std::vector<std::string> TestPortList(const char* variable) {
  std::vector<std::string> ports;
  std::stringstream in(TestPort(variable));
  std::string port;
  while (std::getline(in, port, ',')) {
    if (!port.empty()) ports.push_back(port);
  }
  return ports;
}

inline constexpr const char* kNoPortsHint = "the COM ports are set up by make test-windows";

// Wine opens a serial device as often as asked: it enforces the sharing mode of CreateFile on
// regular files only. Tests of the exclusive open need the Windows driver.
inline bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline constexpr const char* kWineSharesPortsHint =
    "Wine does not keep a second program off an open serial port";
