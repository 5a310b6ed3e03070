#pragma once

#include <string>

#include "base/path_join.h"

// The switches of section [DEBUG] of debug.ini in the working folder. An integer switch is on
// when it reads as a non-zero number; a missing file or key leaves the defaults.
struct DebugSwitches {
  int log = 0;              // LOG: switch the frame trace on whenever the link opens
  std::string path;         // PATH: folder of the trace file (empty: current directory)
  int start = 0;            // START: a fresh run skips the firmware and RX input steps
  int aux = 0;              // AUX: the report's per-cycle lines carry RSSI_M and RSSI_A
  int infinite = 0;         // INFINITE: endless mode with automatic reports
  std::string csvAutoSave;  // CSV_AUTO_SAVE: folder of the automatic reports
  int reconnect = 0;        // RECONNECT: seconds a run waits for a lost port (0: the run ends)
};

// Reads `workingFolder`/debug.ini. In the endless mode a CSV_AUTO_SAVE that is empty or not a
// usable folder is replaced by the working folder; otherwise it is not looked at.
DebugSwitches ReadDebugSwitches(const std::string& workingFolder);

// The settings folder below the working folder ("INI").
std::string SettingsFolderOf(const std::string& workingFolder);
