#include "monitor/settings/monitor_settings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/profile_file.h"
#include "base/utf8_path.h"
#include "base/utf8_text.h"
#include "link/port_discovery.h"

namespace {

// Missing keys of [READ] and [WRITE] fall back to one block for Multiple and extended commands,
// unlike the program defaults (two).
void ReadBlockKeys(const ProfileDocument& doc, const char* section, BlockCommandSettings& s) {
  s.cmd = doc.GetInt(section, "CMD", 0);
  s.enable = doc.GetInt(section, "ENABLE", 1);
  s.singleStart = doc.GetInt(section, "SINGLE_START", 0);
  s.multipleStart = doc.GetInt(section, "MULTIPLE_START", 0);
  s.multipleBlock = doc.GetInt(section, "MULTIPLE_BLOCK", 1);
  s.extStart = doc.GetInt(section, "EXT_START", 0);
  s.extBlock = doc.GetInt(section, "EXT_BLOCK", 1);
  s.cmdBlock = doc.GetInt(section, "CMD_BLOCK", 2);
  s.timeout = doc.GetInt(section, "TIMEOUT", 5000);
  s.byte = doc.GetInt(section, "BYTE", 8);
}

void WriteBlockKeys(const BlockCommandSettings& s, const char* section, ProfileDocument& doc) {
  doc.SetInt(section, "CMD", s.cmd);
  doc.SetInt(section, "ENABLE", s.enable);
  doc.SetInt(section, "SINGLE_START", s.singleStart);
  doc.SetInt(section, "MULTIPLE_START", s.multipleStart);
  doc.SetInt(section, "MULTIPLE_BLOCK", s.multipleBlock);
  doc.SetInt(section, "EXT_START", s.extStart);
  doc.SetInt(section, "EXT_BLOCK", s.extBlock);
  doc.SetInt(section, "CMD_BLOCK", s.cmdBlock);
  doc.SetInt(section, "TIMEOUT", s.timeout);
  doc.SetInt(section, "BYTE", s.byte);
}

// The name matches "*.ini": it ends with ".ini" in any letter case. A file named just ".ini"
// matches too, although the path library sees no extension in it.
bool HasIniExtension(const std::filesystem::path& p) {
  std::string name = Utf8FromPath(p.filename());
  if (name.size() < 4) return false;
  name = name.substr(name.size() - 4);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == ".ini";
}

}  // namespace

int BlockCommandSettings::Start() const {
  switch (cmd) {
    case 0:
      return singleStart;
    case 1:
      return multipleStart;
    default:
      return extStart;
  }
}

int BlockCommandSettings::Blocks() const {
  switch (cmd) {
    case 0:
      return kSingleBlock;
    case 1:
      return multipleBlock;
    default:
      return extBlock;
  }
}

void SetLinePositions(const MonitorSettings& s, SettingsWorkingCopy& copy) {
  copy.baudPosition = BaudIndex(static_cast<uint32_t>(s.speed));
  copy.dataBitsPosition = DataBitsIndex(s.data);
  copy.parityPosition = ParityIndex(s.parity);
  copy.stopBitsPosition = StopBitsIndex(s.stop);
}

void SetLineValues(const SettingsWorkingCopy& copy, MonitorSettings& s) {
  s.speed = static_cast<int>(BaudAt(copy.baudPosition));
  s.data = DataBitsAt(copy.dataBitsPosition);
  s.parity = ParityAt(copy.parityPosition);
  s.stop = StopBitsAt(copy.stopBitsPosition);
}

SettingsWorkingCopy WorkingCopyOf(const MonitorSettings& settings) {
  SettingsWorkingCopy copy;
  copy.values = settings;
  SetLinePositions(settings, copy);
  return copy;
}

MonitorSettings ValuesOf(const SettingsWorkingCopy& copy) {
  MonitorSettings s = copy.values;
  SetLineValues(copy, s);
  return s;
}

int SettingsVersion(const ProfileDocument& doc) { return doc.GetInt("BASE", "VERSION", 0); }

void ReadSettingsKeys(const ProfileDocument& doc, MonitorSettings& s) {
  s.id = doc.GetInt("BASE", "ID", 0);
  s.name = doc.GetString("COM", "NAME", s.name);
  s.speed = doc.GetInt("COM", "SPEED", 115200);
  s.data = doc.GetInt("COM", "DATA", 8);
  s.parity = doc.GetInt("COM", "PARITY", 0);
  s.stop = doc.GetInt("COM", "STOP", 0);
  s.rxInput = doc.GetInt("BASE", "RX_INPUT", 0);
  s.rxInputAuto = doc.GetInt("BASE", "RX_INPUT_AUTO", 0);
  s.protocol = doc.GetInt("BASE", "PROTOCOL", 2);
  s.testCount = doc.GetInt("BASE", "TEST_COUNT", 100);
  s.subCarrier = doc.GetInt("COMMON", "SUB_CARRIER", 0);
  s.dataRate = doc.GetInt("COMMON", "DATA_RATE", 1);
  s.optionWrite = doc.GetInt("COMMON", "OPTION_WRITE", 0);
  s.blockByte = doc.GetInt("COMMON", "BLOCK_BYTE", 8);
  s.nextWait = doc.GetInt("COMMON", "NEXT_WAIT", 250);
  ReadBlockKeys(doc, "READ", s.read);
  s.readVerify = doc.GetInt("READ", "VERIFY", 0);
  ReadBlockKeys(doc, "WRITE", s.write);
  s.inventoryTimeout = doc.GetInt("INVENTORY", "TIMEOUT", 200);
  // The port name is at most 259 characters, as the platform's path buffers hold; a cut never
  // splits a character.
  s.name = CutUtf8(std::move(s.name), 259);
}

void WriteSettingsKeys(const MonitorSettings& s, int version, ProfileDocument& doc) {
  doc.Set("COM", "NAME", s.name);
  doc.SetInt("COM", "SPEED", s.speed);
  doc.SetInt("COM", "DATA", s.data);
  doc.SetInt("COM", "PARITY", s.parity);
  doc.SetInt("COM", "STOP", s.stop);
  doc.SetInt("BASE", "VERSION", version);
  doc.SetInt("BASE", "ID", s.id);
  doc.SetInt("BASE", "RX_INPUT", s.rxInput);
  doc.SetInt("BASE", "RX_INPUT_AUTO", s.rxInputAuto);
  doc.SetInt("BASE", "PROTOCOL", s.protocol);
  doc.SetInt("BASE", "TEST_COUNT", s.testCount);
  doc.SetInt("COMMON", "SUB_CARRIER", s.subCarrier);
  doc.SetInt("COMMON", "DATA_RATE", s.dataRate);
  doc.SetInt("COMMON", "OPTION_WRITE", s.optionWrite);
  doc.SetInt("COMMON", "BLOCK_BYTE", s.blockByte);
  doc.SetInt("COMMON", "NEXT_WAIT", s.nextWait);
  WriteBlockKeys(s.read, "READ", doc);
  doc.SetInt("READ", "VERIFY", s.readVerify);
  WriteBlockKeys(s.write, "WRITE", doc);
  doc.SetInt("INVENTORY", "TIMEOUT", s.inventoryTimeout);
}

// Kept apart from the setting program's NewestIniFile: this one compares whole seconds.
std::string NewestSettingsFile(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  if (ec) return {};
  std::string newest;
  bool found = false;
  long long newestSeconds = 0;
  for (const fs::directory_entry& entry : it) {
    std::error_code entryError;
    // Regular files only: a folder, FIFO or device named "*.ini" is no settings file.
    if (!entry.is_regular_file(entryError) || !HasIniExtension(entry.path())) continue;
    const fs::file_time_type written = entry.last_write_time(entryError);
    if (entryError) continue;
    // Whole seconds: files written within the same second count as equally new, so the first one
    // met stays. A local-time offset moves every file alike and does not change the order.
    const long long seconds =
        std::chrono::floor<std::chrono::seconds>(written.time_since_epoch()).count();
    if (!found || seconds > newestSeconds) {
      found = true;
      newestSeconds = seconds;
      newest = Utf8FromPath(entry.path());
    }
  }
  return newest;
}

bool ReadSettingsFile(const std::string& path, SettingsWorkingCopy& copy) {
  ProfileDocument doc;
  doc.Load(path);
  if (SettingsVersion(doc) < kMinSettingsVersion) return false;
  MonitorSettings read = copy.values;
  ReadSettingsKeys(doc, read);
  SetLinePositions(read, copy);
  // The line settings live in the positions until the dialog collects its pages again.
  read.speed = copy.values.speed;
  read.data = copy.values.data;
  read.parity = copy.values.parity;
  read.stop = copy.values.stop;
  copy.values = read;
  return true;
}

bool WriteSettingsFile(const std::string& path, const SettingsWorkingCopy& copy, int version) {
  ProfileDocument doc;
  // A file that exists but cannot be read is left alone rather than replaced by our keys alone.
  std::error_code ec;
  if (!doc.Load(path) && std::filesystem::exists(PathFromUtf8(path), ec)) return false;
  WriteSettingsKeys(ValuesOf(copy), version, doc);
  return doc.Save(path);
}
