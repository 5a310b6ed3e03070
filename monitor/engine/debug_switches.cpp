/*
 * Reads the debug switches from an INI file in the working folder and names the settings folder
 * beside it. Values are taken by key with a default, then corrected where a run could not use
 * them.
 */
#include "monitor/engine/debug_switches.h"

#include <algorithm>
#include <utility>

#include "base/folder_check.h"
#include "base/profile_file.h"
#include "base/utf8_text.h"

namespace {

// Texts are read into buffers of 260 characters, terminator included; a cut never splits a
// character.
std::string Limited(std::string text) { return CutUtf8(std::move(text), 259); }

}  // namespace

DebugSwitches ReadDebugSwitches(const std::string& workingFolder) {
  ProfileDocument doc;
  doc.Load(JoinPath(workingFolder, "debug.ini"));
  DebugSwitches d;
  d.log = doc.GetInt("DEBUG", "LOG", 0);
  d.start = doc.GetInt("DEBUG", "START", 0);
  d.aux = doc.GetInt("DEBUG", "AUX", 0);
  d.path = Limited(doc.GetString("DEBUG", "PATH", ""));
  d.infinite = doc.GetInt("DEBUG", "INFINITE", 0);
  // A negative wait becomes 0, which means no waiting.
  d.reconnect = std::max(0, doc.GetInt("DEBUG", "RECONNECT", 0));
  d.csvAutoSave = Limited(doc.GetString("DEBUG", "CSV_AUTO_SAVE", ""));
  // An empty path is sorted out first, so IsUsableFolder sees only real text.
  if (d.infinite != 0 && (d.csvAutoSave.empty() || !IsUsableFolder(d.csvAutoSave))) {
    d.csvAutoSave = workingFolder;
  }
  return d;
}

std::string SettingsFolderOf(const std::string& workingFolder) {
  return JoinPath(workingFolder, "INI");
}
