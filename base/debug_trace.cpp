/*
 * Loads debug.ini and turns its [DEBUG] section into a DebugTrace.
 */
#include "base/debug_trace.h"

#include "base/path_join.h"
#include "base/profile_file.h"
#include "base/utf8_text.h"

std::string DebugIniPath(const std::string& folder) { return JoinPath(folder, "debug.ini"); }

DebugTrace DebugTraceOf(const ProfileDocument& debugIni) {
  DebugTrace t;
  t.log = debugIni.GetInt("DEBUG", "LOG", 0);
  t.folder = CutUtf8(debugIni.GetString("DEBUG", "PATH", ""), kDebugTextBytes);
  return t;
}

DebugTrace ReadDebugTrace(const std::string& folder) {
  ProfileDocument doc;
  // The result of Load is not checked: without a file, the lookups in DebugTraceOf fall back to 0
  // and "".
  doc.Load(DebugIniPath(folder));
  return DebugTraceOf(doc);
}
