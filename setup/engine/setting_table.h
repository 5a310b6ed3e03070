#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/engine/control_ids.h"
#include "setup/engine/page_values.h"
#include "setup/engine/setting_rows.h"
#include "setup/engine/setup_text_ids.h"

// Every exchange of the setting program and every key of the initial-settings file, made from
// the setting rows. The exchange engine, tagprep-cli, the initial-settings file and the pages all
// read these tables.

// One key of the initial-settings file that a page value is kept under: a key of a setting row,
// or the ID page's new ID, which no setting carries.
struct SettingKey : SettingField {
  const SettingRow* row;  // nullptr for [ID] ID
  std::size_t index;      // the key's place in the row's frame
  int setting;            // the row's setting number, -1 for none
  int listCount;          // a list value: positions 0 to listCount - 1; 0 for a number box

  bool IsList() const { return listCount > 0; }
  // The value as the page holds it (a list position, or the number box's integer).
  int ValueIn(const SetupValues& v) const;
  void SetIn(SetupValues& v, int value) const;
  // A page value with its list text ("7 (ISO15693, high, double 1/4)").
  std::string ValueText(int value) const;
};

// The page values in the file's order (the panel's and the line settings' keys, which are stored
// as line values, are handled with them in init_settings_file.cpp).
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(const std::string& section, const std::string& key);

// A value label of an exchange and the key whose value it shows.
struct ValueLabel {
  int label;
  const char* key;
};

// One exchange a page, the panel or the main dialog asks for (an exchange request with its number).
struct SetupExchange {
  int request;
  std::string name;               // how tagprep-cli names it
  SetupWindow window;             // where its labels are
  uint8_t command;                // the first frame's command; 0xA8 / 0xA9 for setting chains
  std::vector<uint8_t> settings;  // setting numbers of a chain, in order
  int resultLabel;
  std::vector<ValueLabel> values;
  int readBack;  // for a setting write: the read exchange of the same group; 0 otherwise

  bool IsSettingWrite() const;
  bool IsSettingRead() const;
};

// In request order.
const std::vector<SetupExchange>& SetupExchanges();
const SetupExchange* FindSetupExchange(int request);

// The setting writes of a batch in page order, as tagprep-cli sends them.
std::vector<int> BatchWriteRequests();
// The keys a write exchange sends, in frame order.
std::vector<const SettingKey*> KeysOfExchange(const SetupExchange& e);
