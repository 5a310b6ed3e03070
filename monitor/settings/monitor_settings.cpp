#include "monitor/settings/monitor_settings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/profile_file.h"
#include "base/utf8_path.h"
#include "base/utf8_text.h"
#include "protocol/line_lists.h"

namespace {

// One key of a block command section ([READ], [WRITE]), with the value a missing key reads as
// and, for a choice of the dialog's lists and radio groups, the number of its entries.
struct BlockKey {
  const char* key;
  int missing;
  int BlockCommandSettings::*field;
  int listSize = 0;
};

// Missing keys fall back to one block for Multiple and extended commands, unlike the program
// defaults (two).
constexpr BlockKey kBlockKeys[] = {
    {"CMD", 0, &BlockCommandSettings::cmd, 3},
    {"ENABLE", 1, &BlockCommandSettings::enable},
    {"SINGLE_START", 0, &BlockCommandSettings::singleStart},
    {"MULTIPLE_START", 0, &BlockCommandSettings::multipleStart},
    {"MULTIPLE_BLOCK", 1, &BlockCommandSettings::multipleBlock},
    {"EXT_START", 0, &BlockCommandSettings::extStart},
    {"EXT_BLOCK", 1, &BlockCommandSettings::extBlock},
    {"CMD_BLOCK", 2, &BlockCommandSettings::cmdBlock},
    {"TIMEOUT", 5000, &BlockCommandSettings::timeout},
    {"BYTE", 8, &BlockCommandSettings::byte},
};

// One entry of the settings file: an integer key of the record, the port name, the file's
// version, or all of kBlockKeys in one section.
struct SettingsKey {
  enum class Kind { kInt, kName, kVersion, kBlock };
  Kind kind;
  const char* section;
  const char* key = nullptr;
  int missing = 0;  // the value a missing integer key reads as
  int MonitorSettings::*field = nullptr;
  // A choice of the dialog's lists: the number of its entries (values 0 to listSize - 1).
  int listSize = 0;
  BlockCommandSettings MonitorSettings::*block = nullptr;
};

using Kind = SettingsKey::Kind;

// Every key, in the order a file is written.
constexpr SettingsKey kSettingsKeys[] = {
    {Kind::kName, "COM", "NAME"},
    {Kind::kInt, "COM", "SPEED", 115200, &MonitorSettings::speed},
    {Kind::kInt, "COM", "DATA", 8, &MonitorSettings::data},
    {Kind::kInt, "COM", "PARITY", 0, &MonitorSettings::parity},
    {Kind::kInt, "COM", "STOP", 0, &MonitorSettings::stop},
    {Kind::kVersion, "BASE", "VERSION"},
    {Kind::kInt, "BASE", "ID", 0, &MonitorSettings::id},
    {Kind::kInt, "BASE", "RX_INPUT", 0, &MonitorSettings::rxInput, 2},
    {Kind::kInt, "BASE", "RX_INPUT_AUTO", 0, &MonitorSettings::rxInputAuto, 2},
    {Kind::kInt, "BASE", "PROTOCOL", 2, &MonitorSettings::protocol, 8},
    {Kind::kInt, "BASE", "TEST_COUNT", 100, &MonitorSettings::testCount},
    {Kind::kInt, "COMMON", "SUB_CARRIER", 0, &MonitorSettings::subCarrier, 2},
    {Kind::kInt, "COMMON", "DATA_RATE", 1, &MonitorSettings::dataRate, 2},
    {Kind::kInt, "COMMON", "OPTION_WRITE", 0, &MonitorSettings::optionWrite, 2},
    {Kind::kInt, "COMMON", "BLOCK_BYTE", 8, &MonitorSettings::blockByte},
    {Kind::kInt, "COMMON", "NEXT_WAIT", 250, &MonitorSettings::nextWait},
    {Kind::kBlock, "READ", nullptr, 0, nullptr, 0, &MonitorSettings::read},
    {Kind::kInt, "READ", "VERIFY", 0, &MonitorSettings::readVerify},
    {Kind::kBlock, "WRITE", nullptr, 0, nullptr, 0, &MonitorSettings::write},
    {Kind::kInt, "INVENTORY", "TIMEOUT", 200, &MonitorSettings::inventoryTimeout},
};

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
  for (const SettingsKey& k : kSettingsKeys) {
    switch (k.kind) {
      case Kind::kInt:
        s.*k.field = doc.GetInt(k.section, k.key, k.missing);
        break;
      case Kind::kName:
        // The port name is at most 259 characters, as the platform's path buffers hold; a cut
        // never splits a character.
        s.name = CutUtf8(doc.GetString(k.section, k.key, s.name), 259);
        break;
      case Kind::kVersion:
        break;
      case Kind::kBlock:
        for (const BlockKey& b : kBlockKeys) {
          (s.*k.block).*b.field = doc.GetInt(k.section, b.key, b.missing);
        }
        break;
    }
  }
}

std::vector<ListValue> ValuesOutsideLists(const MonitorSettings& s) {
  std::vector<ListValue> outside;
  auto check = [&](const char* section, const char* key, int value, int listSize) {
    if (listSize > 0 && (value < 0 || value >= listSize))
      outside.push_back({section, key, value, listSize});
  };
  for (const SettingsKey& k : kSettingsKeys) {
    if (k.kind == Kind::kInt) check(k.section, k.key, s.*k.field, k.listSize);
    if (k.kind != Kind::kBlock) continue;
    for (const BlockKey& b : kBlockKeys) check(k.section, b.key, (s.*k.block).*b.field, b.listSize);
  }
  return outside;
}

void WriteSettingsKeys(const MonitorSettings& s, int version, ProfileDocument& doc) {
  for (const SettingsKey& k : kSettingsKeys) {
    switch (k.kind) {
      case Kind::kInt:
        doc.SetInt(k.section, k.key, s.*k.field);
        break;
      case Kind::kName:
        doc.Set(k.section, k.key, s.name);
        break;
      case Kind::kVersion:
        doc.SetInt(k.section, k.key, version);
        break;
      case Kind::kBlock:
        for (const BlockKey& b : kBlockKeys) doc.SetInt(k.section, b.key, (s.*k.block).*b.field);
        break;
    }
  }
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

LineSettings LineOf(const MonitorSettings& s) {
  LineSettings line;
  line.baud = static_cast<uint32_t>(s.speed);
  line.dataBits = s.data;
  line.stopBits = s.stop;
  line.parity = s.parity;
  return line;
}
