#include "setup/engine/init_settings_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/host.h"
#include "base/path_join.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "base/utf8_text.h"
#include "protocol/line_lists.h"
#include "setup/engine/setting_table.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPortNameBytes = 260;

// A value as the file holds it, and what the profile functions read it as.
struct RawInt {
  std::optional<std::string> text;
  int value;
};

RawInt ReadRaw(const ProfileDocument& doc, const char* section, const char* key, int def) {
  return {doc.Get(section, key), doc.GetInt(section, key, def)};
}

// Whether `text` says exactly `value`: an optional sign, digits, nothing else.
bool SaysExactly(const std::string& text, int value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string rest = text.substr(i);
  if (!rest.empty() && rest[0] == '+') rest.erase(0, 1);
  const std::string digits = std::to_string(value);
  if (rest == digits) return true;
  // Leading zeros say the same number.
  std::size_t z = 0;
  const bool negative = !rest.empty() && rest[0] == '-';
  if (negative) z = 1;
  while (z + 1 < rest.size() && rest[z] == '0') ++z;
  return (negative ? "-" : "") + rest.substr(z) == digits;
}

std::string Entry(const char* section, const char* key, const std::string& text) {
  return std::string("[") + section + "] " + key + "=" + text;
}

// Notes a value read as another number than its text says.
void NoteConversion(InitSettingsReport* report, const char* section, const char* key,
                    const RawInt& raw, int readAs) {
  if (report == nullptr || !raw.text) return;
  if (!SaysExactly(*raw.text, readAs))
    report->converted.push_back(Entry(section, key, *raw.text) + " read as " +
                                std::to_string(readAs));
}

// A line value must be one of its list; any other is read as the list's fallback.
int ReadLineValue(const ProfileDocument& doc, const char* section, const char* key, int def,
                  int (*indexOf)(int), int (*valueAt)(int), InitSettingsReport* report) {
  const RawInt raw = ReadRaw(doc, section, key, def);
  const int position = indexOf(raw.value);
  NoteConversion(report, section, key, raw, valueAt(position));
  return position;
}

int BaudIndexOfInt(int v) { return BaudIndex(static_cast<uint32_t>(v)); }
int BaudValueAt(int p) { return static_cast<int>(BaudAt(p)); }

struct LineFields {
  int& baud;
  int& dataBits;
  int& parity;
  int& stopBits;
};

void ReadLine(const ProfileDocument& doc, const char* section, LineFields p,
              InitSettingsReport* report) {
  p.baud = ReadLineValue(doc, section, "SPEED", 115200, BaudIndexOfInt, BaudValueAt, report);
  p.dataBits = ReadLineValue(doc, section, "DATA", 8, DataBitsIndex, DataBitsAt, report);
  p.parity = ReadLineValue(doc, section, "PARITY", 0, ParityIndex, ParityAt, report);
  // STOP 1 (one and a half in the platform's codes) is read as one stop bit without a note.
  const RawInt stop = ReadRaw(doc, section, "STOP", 0);
  p.stopBits = StopBitsIndex(stop.value);
  if (stop.value != 1) NoteConversion(report, section, "STOP", stop, StopBitsAt(p.stopBits));
}

void WriteLine(ProfileDocument& doc, const char* section, int baud, int dataBits, int parity,
               int stopBits) {
  doc.SetInt(section, "SPEED", static_cast<int>(BaudAt(baud)));
  doc.SetInt(section, "DATA", DataBitsAt(dataBits));
  doc.SetInt(section, "PARITY", ParityAt(parity));
  doc.SetInt(section, "STOP", StopBitsAt(stopBits));
}

bool HasIniExtension(const fs::path& p) {
  std::string ext = Utf8FromPath(p.extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ini";
}

// Last-write time in local milliseconds, the resolution of the desktop's system time.
std::optional<int64_t> LocalWriteTimeMs(const fs::directory_entry& e) {
  std::error_code ec;
  const auto t = e.last_write_time(ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(t);
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(sys);
  return ms.time_since_epoch().count();
}

}  // namespace

bool ReadInitSettings(const ProfileDocument& doc, SetupValues& v, InitSettingsReport* report) {
  if (doc.GetInt("BASE", "INIT_VER", 0) < kMinInitVersion) return false;

  PanelValues& panel = v.panel;
  panel.portName = CutUtf8(doc.GetString("COM", "NAME", ""), kMaxPortNameBytes);
  const int fileId = doc.GetInt("BASE", "ID", 0);
  panel.deviceId = fileId & 0xFF;
  panel.fileDeviceId =
      fileId < 0 || fileId > 254 ? std::optional<int>(fileId) : std::optional<int>();
  ReadLine(doc, "COM", {panel.baud, panel.dataBits, panel.parity, panel.stopBits}, report);
  panel.Show();
  panel.SelectPortByPrefix(panel.portName);

  LineSettingsPageValues& line = v.lineSettings;
  ReadLine(doc, "CHANGE_COM", {line.baud, line.dataBits, line.parity, line.stopBits}, report);
  if (report != nullptr) {
    for (const char* key : {"SPEED", "DATA", "PARITY", "STOP"})
      if (!doc.Get("CHANGE_COM", key))
        report->missing.push_back(std::string("[CHANGE_COM] ") + key);
  }

  for (const SettingKey& k : SettingKeys()) {
    const RawInt raw = ReadRaw(doc, k.section, k.key, k.defaultValue);
    if (!raw.text && report != nullptr) report->missing.push_back(k.Name());
    if (k.IsList() && (raw.value < 0 || raw.value >= k.listCount)) {
      // A value outside the list would leave its combo box without a selection; it is not
      // taken, and the box keeps what it held.
      if (report != nullptr) report->refused.push_back(Entry(k.section, k.key, *raw.text));
      continue;
    }
    NoteConversion(report, k.section, k.key, raw, raw.value);
    k.SetIn(v, raw.value);
  }
  return true;
}

void WriteInitSettings(const SetupValues& v, int initVersion, ProfileDocument& doc) {
  doc.SetInt("BASE", "INIT_VER", initVersion);
  doc.SetInt("BASE", "ID", v.panel.deviceId);
  doc.Set("COM", "NAME", v.panel.portName);
  WriteLine(doc, "COM", v.panel.baud, v.panel.dataBits, v.panel.parity, v.panel.stopBits);
  const LineSettingsPageValues& line = v.lineSettings;
  WriteLine(doc, "CHANGE_COM", line.baud, line.dataBits, line.parity, line.stopBits);
  for (const SettingKey& k : SettingKeys()) doc.SetInt(k.section, k.key, k.ValueIn(v));
}

bool SaveInitSettingsFile(const std::string& path, const SetupValues& values, int initVersion) {
  ProfileDocument doc;
  std::error_code ec;
  // An existing file that cannot be read would otherwise be replaced by our keys alone.
  if (fs::exists(PathFromUtf8(path), ec) && !doc.Load(path)) return false;
  WriteInitSettings(values, initVersion, doc);
  return doc.Save(path);
}

// Kept apart from the monitoring program's NewestSettingsFile: this one compares milliseconds.
std::optional<std::string> NewestIniFile(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  if (ec) return std::nullopt;
  std::optional<std::string> newest;
  int64_t newestMs = 0;
  for (const fs::directory_entry& e : it) {
    // Regular files only: a folder, FIFO or device named "*.ini" is no settings file.
    if (!e.is_regular_file(ec) || !HasIniExtension(e.path())) continue;
    const auto ms = LocalWriteTimeMs(e);
    if (!ms) continue;
    if (!newest || *ms > newestMs) {
      newest = Utf8FromPath(e.path());
      newestMs = *ms;
    }
  }
  return newest;
}

// --- InitSettingsFile ---

void InitSettingsFile::Message(const std::string& text) {
  host_.MessageBox(text, LoadText(setup_str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
}

bool InitSettingsFile::ReadFile(const std::string& path, int refusedText) {
  path_ = path;
  ProfileDocument doc;
  // A file that cannot be read is said to be one, with its path, rather than "no initial-settings
  // file" (which it may well be).
  if (!doc.Load(path_)) {
    Message(LoadText(setup_str::kCannotRead) + path_);
    return false;
  }
  InitSettingsReport report;
  if (!ReadInitSettings(doc, values_, &report)) {
    Message(LoadText(refusedText));
    return false;
  }
  if (onLoaded) onLoaded();
  if (!report.refused.empty()) {
    std::string text = LoadText(setup_str::kValuesNotListed);
    for (std::size_t i = 0; i < report.refused.size(); ++i)
      text += (i == 0 ? "" : "\n") + report.refused[i];
    host_.MessageBox(text, LoadText(setup_str::kCaption), MsgButtons::kOk, MsgIcon::kWarning);
  }
  return true;
}

bool InitSettingsFile::StartupLoad(const std::string& currentDir) {
  const auto found = NewestIniFile(JoinPath(currentDir, "INI"));
  if (!found) {
    path_ = kDefaultInitSettingsName;
    return false;
  }
  return ReadFile(*found, setup_str::kStartupNotInitFile);
}

bool InitSettingsFile::LoadPath(const std::string& path) {
  if (!ReadFile(path, setup_str::kNotInitFile)) return false;
  Message(LoadText(setup_str::kLoaded));
  return true;
}

FileDialogRequest InitSettingsFile::DialogRequest(int filterText) const {
  FileDialogRequest r;
  r.filter = LoadText(filterText);
  r.defaultExt = "ini";
  r.initialPath = path_;
  return r;
}

bool InitSettingsFile::Load() {
  const auto chosen = host_.OpenFileDialog(DialogRequest(setup_str::kLoadFilter));
  if (!chosen) return false;
  return LoadPath(*chosen);
}

bool InitSettingsFile::Save() {
  lastValidation_ = values_.ValidateAll();
  if (!ShowValidation(host_, lastValidation_)) return false;
  const auto chosen = host_.SaveFileDialog(DialogRequest(setup_str::kSaveFilter));
  if (!chosen) return false;
  path_ = *chosen;
  if (!SaveInitSettingsFile(path_, values_, initVersion_)) {
    Message(LoadText(setup_str::kNotSaved) + path_);
    return false;
  }
  Message(LoadText(setup_str::kSaved));
  return true;
}
