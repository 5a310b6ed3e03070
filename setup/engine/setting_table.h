#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/engine/control_ids.h"
#include "setup/engine/page_values.h"

// Every exchange of the setting program and every setting it keeps, described once. The exchange
// engine, tagprep-cli, the initial-settings file and the pages all read these tables.

// Texts of the string table the engine and the tools name (the others are named where used).
namespace setup_str {
inline constexpr int kCaption = 138;
inline constexpr int kCannotOpen = 139;
inline constexpr int kNotInitFile = 207;
inline constexpr int kLoaded = 209;
inline constexpr int kSaved = 210;
inline constexpr int kNoAnswer = 211;
inline constexpr int kPanelIdRange = 227;
inline constexpr int kNoPort = 228;
inline constexpr int kStartupNotInitFile = 237;
inline constexpr int kNotSaved = 238;
inline constexpr int kRxInputNotListed = 260;
inline constexpr int kProtocolNotListed = 261;
inline constexpr int kRssiNotListed = 262;
inline constexpr int kValuesNotListed = 263;
inline constexpr int kCannotRead = 264;
}  // namespace setup_str

// One key of the initial-settings file that a page value is kept under.
struct SettingKey {
  const char* section;
  const char* key;
  int defaultValue;  // what a missing key reads as
  int listCount;     // a list value: positions 0 to listCount - 1; 0 for a number box
  int setting;       // the setting number it is written with, -1 for none
  // The value it is kept in: a number box, or a list position.
  NumberField* (*number)(SetupValues&);
  int* (*list)(SetupValues&);

  bool IsList() const { return listCount > 0; }
  // The value as the page holds it (a list position, or the number box's integer).
  int ValueIn(const SetupValues& v) const;
  void SetIn(SetupValues& v, int value) const;
  std::string Name() const { return std::string("[") + section + "] " + key; }
};

// The page values in the file's order (the panel's and the line settings' keys, which are stored
// as line values, are handled with them in init_settings_file.cpp).
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(const std::string& section, const std::string& key);
// The keys written with setting `setting` (two for the RX input, one for the others).
std::vector<const SettingKey*> KeysOfSetting(int setting);

// A value label of an exchange and the key whose value it shows.
struct ValueLabel {
  int label;
  const char* key;
};

// One exchange a page, the panel or the main dialog asks for (an exchange request with its number).
struct SetupExchange {
  int request;
  const char* name;               // how tagprep-cli names it
  SetupWindow window;             // where its labels are
  uint8_t command;                // the first frame's command; 0xA8 / 0xA9 for setting chains
  std::vector<uint8_t> settings;  // setting numbers of a chain, in order
  int resultLabel;
  std::vector<ValueLabel> values;
  int readBack;  // for a setting write: the read exchange of the same group; 0 otherwise

  bool IsSettingWrite() const;
  bool IsSettingRead() const;
};

const std::vector<SetupExchange>& SetupExchanges();
const SetupExchange* FindSetupExchange(int request);

// The setting writes of a batch in page order, as tagprep-cli sends them.
const std::vector<int>& BatchWriteRequests();
// The keys a write exchange sends.
std::vector<const SettingKey*> KeysOfExchange(const SetupExchange& e);
