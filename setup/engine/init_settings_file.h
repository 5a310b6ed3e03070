#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "setup/engine/page_values.h"

class Host;
struct FileDialogRequest;

// The initial-settings file (TAGPREP.ini): every value of the panel and the pages, in sections
// BASE, COM, CHANGE_COM, ID, RF, ISO, ISO2, HOST, ETC. Line settings are stored as values
// (bit/s, data bits, parity and stop-bits codes) and loaded back as list positions.

inline constexpr char kDefaultInitSettingsName[] = "TAGPREP.ini";
// A file is an initial-settings file when its [BASE] INIT_VER is at least this.
inline constexpr int kMinInitVersion = 110;

// What reading a file found besides its values, each entry named "[SECTION] KEY=value".
struct InitSettingsReport {
  // List values outside their list: not taken, the value keeps what it held.
  std::vector<std::string> refused;
  // Values read as something other than they say: a line value not in its list, a number with
  // other characters after its digits or without digits ("[COM] SPEED=12345 read as 115200").
  std::vector<std::string> converted;
  // Keys of the pages' settings that the file lacks ("[RF] PROTOCOL"); they read as defaults.
  std::vector<std::string> missing;
};

// Puts the document's values into `values` and shows them (edit texts follow the integers).
// False, with `values` untouched, when the document is no initial-settings file.
bool ReadInitSettings(const ProfileDocument& doc, SetupValues& values,
                      InitSettingsReport* report = nullptr);

// Writes every key in table order into `doc`, replacing keys in place and keeping the rest.
void WriteInitSettings(const SetupValues& values, int initVersion, ProfileDocument& doc);

// Writes the file whole or not at all (temporary file, then rename), keeping the sections and
// keys of an existing file that this program does not own. False when nothing could be written,
// including when an existing file cannot be read (it is then left as it is).
bool SaveInitSettingsFile(const std::string& path, const SetupValues& values, int initVersion);

// The "*.ini" file of `folder` with the latest last-write time (milliseconds, local time); of
// several with the same time the first one listed wins. Nothing when there is none.
std::optional<std::string> NewestIniFile(const std::string& folder);

// The file buttons of the main dialog (1018 load, 1019 save) and the start-up load, with their
// message boxes. Owns the settings-file path.
class InitSettingsFile {
 public:
  InitSettingsFile(Host& host, SetupValues& values, int initVersion)
      : host_(host), values_(values), initVersion_(initVersion) {}

  // Called after values were loaded: the panel and the pages redisplay themselves.
  std::function<void()> onLoaded;

  // The file last chosen or found at start-up; "TAGPREP.ini" before that.
  const std::string& Path() const { return path_; }

  // Loads the newest file of "<currentDir>/INI" without a success message (text 237 for a file
  // that is no initial-settings file). True when a file was loaded.
  bool StartupLoad(const std::string& currentDir);
  // Button 1018: open-file dialog, then read with messages 207 / 209.
  bool Load();
  // Reads `path` with the messages of button 1018 (the path becomes the settings-file path).
  bool LoadPath(const std::string& path);
  // Button 1019: validates everything, save-file dialog, writes, message 210 (or, when the file
  // could not be written, the failure with its path). The failed validation, if any, is kept in
  // LastValidation() so that the caller can set the focus.
  bool Save();
  const Validation& LastValidation() const { return lastValidation_; }

 private:
  void Message(const std::string& text);
  // Reads the file at `path` (which becomes the current path); a refused file shows text
  // `refusedText`.
  bool ReadFile(const std::string& path, int refusedText);
  // What the load and save dialogs show: the filter of text `filterText`, ".ini" and the current
  // path.
  FileDialogRequest DialogRequest(int filterText) const;

  Host& host_;
  SetupValues& values_;
  int initVersion_;
  std::string path_ = kDefaultInitSettingsName;
  Validation lastValidation_;
};
