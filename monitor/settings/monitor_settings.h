#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/line_settings.h"

class ProfileDocument;

// The block command settings of the test cycle's Write or Read: which command kind is used and
// one (start block, block count) pair per kind. The Single command always carries one block.
struct BlockCommandSettings {
  int cmd = 0;  // 0 standard Single, 1 standard Multiple, 2 extended
  int enable = 1;
  int singleStart = 0;
  int multipleStart = 0;
  int multipleBlock = 2;
  int extStart = 0;
  int extBlock = 2;
  int cmdBlock = 2;  // blocks carried by one extended command
  int timeout = 5000;
  int byte = 8;  // data bytes of the selected pair (derived, stored in the file)

  static constexpr int kSingleBlock = 1;

  // The (start block, block count) pair that `cmd` selects.
  int Start() const;
  int Blocks() const;

  friend bool operator==(const BlockCommandSettings&, const BlockCommandSettings&) = default;
};

// All test parameters of the monitoring program, each named after its section and key of the
// settings file. The member initialisers are the program defaults.
struct MonitorSettings {
  // [COM]
  std::string name;  // empty: no port chosen
  int speed = 115200;
  int data = 8;
  int parity = 0;  // 0 none, 1 odd, 2 even
  int stop = 0;    // 0 one stop bit, 2 two stop bits
  // [BASE]
  int id = 0;
  int rxInput = 0;
  int rxInputAuto = 0;
  int protocol = 2;
  int testCount = 100;
  // [COMMON]
  int subCarrier = 0;
  int dataRate = 1;
  int optionWrite = 0;
  int blockByte = 8;
  int nextWait = 250;
  // [INVENTORY]
  int inventoryTimeout = 200;
  // [READ], [WRITE]
  BlockCommandSettings read;
  BlockCommandSettings write;
  int readVerify = 0;  // [READ] VERIFY

  friend bool operator==(const MonitorSettings&, const MonitorSettings&) = default;
};

// The parameter dialog's working copy: the record plus the four line settings as positions in
// the dialog's lists. While the copy is being edited the positions are what counts; the values of
// `values` follow from them when the dialog collects its pages.
struct SettingsWorkingCopy {
  MonitorSettings values;
  int baudPosition = 8;
  int dataBitsPosition = 1;
  int parityPosition = 0;
  int stopBitsPosition = 0;
};

// Lowest [BASE] VERSION a settings file must carry to be read.
inline constexpr int kMinSettingsVersion = 110;
// File name proposed when no settings file has been read or chosen.
inline constexpr const char* kDefaultSettingsFileName = "TAGSCOPE.ini";

// Positions of the line settings of `s` in the dialog's lists; values not in a list take
// 8 (115,200), 1 (8 bits), 0 (none) and 0 (one stop bit).
void SetLinePositions(const MonitorSettings& s, SettingsWorkingCopy& copy);
// The line settings at the working copy's positions, into `s`.
void SetLineValues(const SettingsWorkingCopy& copy, MonitorSettings& s);
SettingsWorkingCopy WorkingCopyOf(const MonitorSettings& settings);
// The record of a working copy, its line settings taken from the positions.
MonitorSettings ValuesOf(const SettingsWorkingCopy& copy);

// [BASE] VERSION of a document (a missing key counts as 0).
int SettingsVersion(const ProfileDocument& doc);

// Reads every key into `settings`; missing keys take their missing-key defaults (which differ
// from the program defaults for MULTIPLE_BLOCK and EXT_BLOCK) and a missing NAME keeps the name
// already held. Values are taken as they stand, without range checks.
void ReadSettingsKeys(const ProfileDocument& doc, MonitorSettings& settings);

// A key whose value chooses an entry of one of the dialog's lists or radio groups.
struct ListValue {
  std::string section;
  std::string key;
  int value = 0;
  int listSize = 0;  // the entries are 0 to listSize - 1
};

// The choices of `s` that name no entry of their lists ([BASE] RX_INPUT, RX_INPUT_AUTO,
// PROTOCOL; [COMMON] SUB_CARRIER, DATA_RATE, OPTION_WRITE; [READ] and [WRITE] CMD), in the
// file's order of keys. Such a value means nothing to the device, nor to the dialog, which shows
// no entry for it. The line settings are not among them: they are converted to list positions.
std::vector<ListValue> ValuesOutsideLists(const MonitorSettings& s);

// Writes every key into `doc` in the fixed key order, [BASE] VERSION as `version`.
void WriteSettingsKeys(const MonitorSettings& settings, int version, ProfileDocument& doc);

// The settings file most recently modified in `folder` (entries matching "*.ini", directories
// skipped, times compared in whole seconds of local time; on a tie the entry met first stays).
// Empty when there is none.
std::string NewestSettingsFile(const std::string& folder);

// Reads the file at `path` into the dialog's working copy. False when the file is not a settings
// file of this program (VERSION below 110 or missing); the copy is then unchanged. The line
// settings are stored as list positions only.
bool ReadSettingsFile(const std::string& path, SettingsWorkingCopy& copy);

// Writes the working copy into the file at `path`, keeping every other section and key of an
// existing file. The file is replaced whole or not at all; false when it could not be written.
bool WriteSettingsFile(const std::string& path, const SettingsWorkingCopy& copy, int version);

// The line settings the link is opened with (the values as held, unchecked).
LineSettings LineOf(const MonitorSettings& settings);
