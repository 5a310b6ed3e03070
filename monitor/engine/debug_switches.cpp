/*
 * Gathers the debug switches of a working folder into one struct, reading the INI document once
 * for the trace keys and the rest.
 */
#include "monitor/engine/debug_switches.h"

#include <algorithm>

#include "base/debug_trace.h"
#include "base/folder_check.h"
#include "base/profile_file.h"
#include "base/utf8_text.h"

DebugSwitches ReadDebugSwitches(const std::string& workingFolder) {
  ProfileDocument doc;
  doc.Load(DebugIniPath(workingFolder));
  DebugSwitches d;
  const DebugTrace trace = DebugTraceOf(doc);
  d.log = trace.log;
  d.path = trace.folder;
  d.start = doc.GetInt("DEBUG", "START", 0);
  d.aux = doc.GetInt("DEBUG", "AUX", 0);
  d.infinite = doc.GetInt("DEBUG", "INFINITE", 0);
  d.reconnect = std::max(0, doc.GetInt("DEBUG", "RECONNECT", 0));
  d.csvAutoSave = CutUtf8(doc.GetString("DEBUG", "CSV_AUTO_SAVE", ""), kDebugTextBytes);
  // The folder check is skipped for an empty text. Outside the endless mode the folder stays as
  // read, usable or not.
  if (d.infinite != 0 && (d.csvAutoSave.empty() || !IsUsableFolder(d.csvAutoSave))) {
    d.csvAutoSave = workingFolder;
  }
  return d;
}

std::string SettingsFolderOf(const std::string& workingFolder) {
  return JoinPath(workingFolder, "INI");
}
