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
#include "link/port_discovery.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCaptionText = 138;
constexpr std::size_t kMaxPortNameBytes = 260;

// Value lists searched when a stored line-setting value is loaded as a list position.

struct LinePositions {
  int& baud;
  int& dataBits;
  int& parity;
  int& stopBits;
};

void ReadLine(const ProfileDocument& doc, const char* section, LinePositions p) {
  p.baud = BaudIndex(static_cast<uint32_t>(doc.GetInt(section, "SPEED", 115200)));
  p.dataBits = DataBitsIndex(doc.GetInt(section, "DATA", 8));
  p.parity = ParityIndex(doc.GetInt(section, "PARITY", 0));
  p.stopBits = StopBitsIndex(doc.GetInt(section, "STOP", 0));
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

bool ReadInitSettings(const ProfileDocument& doc, SetupValues& v) {
  if (doc.GetInt("BASE", "INIT_VER", 0) < kMinInitVersion) return false;

  PanelValues& panel = v.panel;
  panel.portName = CutUtf8(doc.GetString("COM", "NAME", ""), kMaxPortNameBytes);
  panel.deviceId = doc.GetInt("BASE", "ID", 0) & 0xFF;
  ReadLine(doc, "COM", {panel.baud, panel.dataBits, panel.parity, panel.stopBits});
  panel.Show();
  panel.SelectPortByPrefix(panel.portName);

  LineSettingsPageValues& line = v.lineSettings;
  ReadLine(doc, "CHANGE_COM", {line.baud, line.dataBits, line.parity, line.stopBits});

  v.id.newId.Set(doc.GetInt("ID", "ID", 0));

  v.rf.inputPath = doc.GetInt("RF", "RX_INPUT", 0);
  v.rf.dynamicSwitching = doc.GetInt("RF", "AUTO", 0);
  v.rf.protocol = doc.GetInt("RF", "PROTOCOL", 0);

  v.iso15693.inventoryTimeout.Set(doc.GetInt("ISO", "INVENTORY", 15));
  v.iso15693.generalTimeout.Set(doc.GetInt("ISO", "ALL", 15));
  v.iso15693.eofWait.Set(doc.GetInt("ISO", "EOF_WAIT", 10));
  v.iso2.rfOffTime.Set(doc.GetInt("ISO2", "RF_OFF", 5));
  v.iso2.rfOnWait.Set(doc.GetInt("ISO2", "RF_ON", 5));

  HostPageValues& host = v.host;
  host.waitTime.Set(doc.GetInt("HOST", "WAIT", 0));
  host.dummyBytes.Set(doc.GetInt("HOST", "DUMMY", 0));
  host.idleTime.Set(doc.GetInt("HOST", "IDLE", 0));
  host.flashBytes.Set(doc.GetInt("HOST", "FLASH", 0));
  host.mainUnitTimeout.Set(doc.GetInt("HOST", "TIMEOUT", 0));
  host.lineFeedTimeout.Set(doc.GetInt("HOST", "RETURN", 0));

  v.etc.ledHoldTime.Set(doc.GetInt("ETC", "LED_TIME", 250));
  v.etc.rssiSelection = doc.GetInt("ETC", "RSSI", 0);
  return true;
}

void WriteInitSettings(const SetupValues& v, int initVersion, ProfileDocument& doc) {
  doc.SetInt("BASE", "INIT_VER", initVersion);
  doc.SetInt("BASE", "ID", v.panel.deviceId);
  doc.Set("COM", "NAME", v.panel.portName);
  WriteLine(doc, "COM", v.panel.baud, v.panel.dataBits, v.panel.parity, v.panel.stopBits);
  const LineSettingsPageValues& line = v.lineSettings;
  WriteLine(doc, "CHANGE_COM", line.baud, line.dataBits, line.parity, line.stopBits);
  doc.SetInt("ID", "ID", v.id.newId.value);
  doc.SetInt("RF", "RX_INPUT", v.rf.inputPath);
  doc.SetInt("RF", "AUTO", v.rf.dynamicSwitching);
  doc.SetInt("RF", "PROTOCOL", v.rf.protocol);
  doc.SetInt("ISO", "INVENTORY", v.iso15693.inventoryTimeout.value);
  doc.SetInt("ISO", "ALL", v.iso15693.generalTimeout.value);
  doc.SetInt("ISO", "EOF_WAIT", v.iso15693.eofWait.value);
  doc.SetInt("ISO2", "RF_OFF", v.iso2.rfOffTime.value);
  doc.SetInt("ISO2", "RF_ON", v.iso2.rfOnWait.value);
  doc.SetInt("HOST", "WAIT", v.host.waitTime.value);
  doc.SetInt("HOST", "DUMMY", v.host.dummyBytes.value);
  doc.SetInt("HOST", "IDLE", v.host.idleTime.value);
  doc.SetInt("HOST", "FLASH", v.host.flashBytes.value);
  doc.SetInt("HOST", "TIMEOUT", v.host.mainUnitTimeout.value);
  doc.SetInt("HOST", "RETURN", v.host.lineFeedTimeout.value);
  doc.SetInt("ETC", "LED_TIME", v.etc.ledHoldTime.value);
  doc.SetInt("ETC", "RSSI", v.etc.rssiSelection);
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
  host_.MessageBox(text, LoadText(kCaptionText), MsgButtons::Ok, MsgIcon::None);
}

bool InitSettingsFile::ReadFile(const std::string& path, int refusedText) {
  path_ = path;
  ProfileDocument doc;
  doc.Load(path_);
  if (!ReadInitSettings(doc, values_)) {
    Message(LoadText(refusedText));
    return false;
  }
  if (onLoaded) onLoaded();
  return true;
}

bool InitSettingsFile::StartupLoad(const std::string& currentDir) {
  const auto found = NewestIniFile(JoinPath(currentDir, "INI"));
  if (!found) {
    path_ = kDefaultInitSettingsName;
    return false;
  }
  return ReadFile(*found, 237);
}

bool InitSettingsFile::LoadPath(const std::string& path) {
  if (!ReadFile(path, 207)) return false;
  Message(LoadText(209));
  return true;
}

bool InitSettingsFile::Load() {
  FileDialogRequest r;
  r.filter = LoadText(185);
  r.defaultExt = "ini";
  r.initialPath = path_;
  const auto chosen = host_.OpenFileDialog(r);
  if (!chosen) return false;
  return LoadPath(*chosen);
}

bool InitSettingsFile::Save() {
  lastValidation_ = values_.ValidateAll();
  if (!ShowValidation(host_, lastValidation_)) return false;
  FileDialogRequest r;
  r.filter = LoadText(208);
  r.defaultExt = "ini";
  r.initialPath = path_;
  const auto chosen = host_.SaveFileDialog(r);
  if (!chosen) return false;
  path_ = *chosen;
  if (!SaveInitSettingsFile(path_, values_, initVersion_)) {
    Message(LoadText(238) + path_);
    return false;
  }
  Message(LoadText(210));
  return true;
}
