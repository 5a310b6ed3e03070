#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "setup/engine/control_ids.h"
#include "setup/engine/page_values.h"

// Every device setting of the setting program, one row each: how it travels in the setting read
// and write frames, the keys of the initial-settings file it is kept under, what a page accepts
// for it, where its value is shown and which exchanges read and write it. The exchange engine,
// the validations, the initial-settings file and tagprep-cli all walk these rows.

// Request numbers of the exchanges (what the pages post as their exchange requests).
namespace setup_request {
inline constexpr int kAutoSearch = 1;
inline constexpr int kFirmware = 2;
inline constexpr int kHostResponseRead = 4;
inline constexpr int kHostReceivingRead = 5;
inline constexpr int kRxInputRead = 6;
inline constexpr int kProtocolRead = 7;
inline constexpr int kLedRead = 8;
inline constexpr int kInventoryRead = 9;
inline constexpr int kGeneralRead = 10;
inline constexpr int kRfPowerRead = 11;
inline constexpr int kRssiRead = 12;
inline constexpr int kIdChange = 13;
inline constexpr int kLineChange = 14;
inline constexpr int kHostResponseWrite = 15;
inline constexpr int kHostReceivingWrite = 16;
inline constexpr int kRxInputWrite = 17;
inline constexpr int kProtocolWrite = 18;
inline constexpr int kLedWrite = 19;
inline constexpr int kInventoryWrite = 20;
inline constexpr int kGeneralWrite = 21;
inline constexpr int kRfPowerWrite = 22;
inline constexpr int kRssiWrite = 23;
inline constexpr int kFactoryReset = 24;
}  // namespace setup_request

// A group of settings that one read and one write exchange cover, with the page's result label.
struct SettingGroup {
  const char* name;  // how tagprep-cli names it, before " read" / " write"
  SetupWindow window;
  int resultLabel;
  int readRequest;
  int writeRequest;
};

// What the setting's value bytes (after the echoed number) carry.
enum class SettingCoding {
  kNumber,    // one unsigned number, low byte first
  kCodes,     // one byte per key, each a position of the key's list
  kProtocol,  // mode and variant, which stand for a position of the protocol list
};

// One key of the initial-settings file and the page value it is kept in.
struct SettingField {
  const char* section;
  const char* key;
  int defaultValue;  // what a missing key reads as
  int shownLabel;    // the value label of the group's page that shows the device's value
  int input;         // the page's input control (the focus of a failed check)
  int firstText;     // a list: the text of its first entry, the others following; 0 otherwise
  // The page value: a number box, or a position of the setting's list.
  NumberField* (*number)(SetupValues&);
  int* (*list)(SetupValues&);

  std::string Name() const { return std::string("[") + section + "] " + key; }
};

// The setting's value as the device holds it, in the device's own numbers: the number, the byte
// of each key, or (mode, variant) of the protocol.
struct SettingValue {
  std::array<uint32_t, 2> parts{};
  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

struct SettingRow {
  uint8_t number;
  uint8_t writeWidth;  // value bytes of the write frame (q1 ...)
  uint8_t readWidth;   // value bytes of an answer (d1 ...); a wider write pads with zeros
  SettingCoding coding;
  std::vector<SettingField> fields;  // in frame order
  bool fileLastKeyFirst;             // the file holds the keys in the reverse of frame order
  // A number: the accepted values, the message of one outside them (its "%d" names `lo`).
  int lo, hi;
  bool zeroAllowed;  // 0 as well (the function switched off)
  bool baudMinimum;  // `lo` follows the device's baud rate (HostPageValues::TimeoutMinimum)
  int rangeText;
  // A list: its length and the message of a value that is no position of it.
  int listCount;
  int notListedText;
  bool acceptsStatusE1;  // status 225 counts as success
  int group;             // index into SettingGroups()

  bool IsList() const { return coding != SettingCoding::kNumber; }
  const SettingGroup& Group() const;

  // The page values of the keys as the device's value.
  SettingValue ValueIn(const SetupValues& v) const;
  // The page value key `field` stands for; nothing when the device's value is no list position.
  std::optional<int> FieldValue(const SettingValue& value, std::size_t field) const;
  // Sets the page values from the device's value; false (nothing set) when it is not in a list.
  bool SetIn(SetupValues& v, const SettingValue& value) const;
  // A page value of key `field` (a number, or a list position) as the device's value of it.
  int PageValueOf(const SetupValues& v, std::size_t field) const;

  // The setting write frame's data: the number, then the value bytes.
  std::vector<uint8_t> WriteData(const SettingValue& value) const;
  // The value of a setting read or write answer (after its echo); nothing when it is too short.
  std::optional<SettingValue> ReadValue(std::span<const uint8_t> answer) const;

  // What key `field`'s value label shows: the decimal number, or its list text; a code outside
  // the list as its number ("3/1" for a protocol pair).
  std::string ShownText(const SettingValue& value, std::size_t field) const;
  // A page value of key `field` with its list text ("7 (ISO15693, high, double 1/4)").
  std::string PageValueText(std::size_t field, int pageValue) const;
  // The device's numbers ("2500", "1/12" for a pair).
  std::string NumbersText(const SettingValue& value) const;
  // The entries of key `field`'s list, as its combo box shows them.
  std::vector<std::string> ListTexts(std::size_t field) const;
};

// In the initial-settings file's order of their keys.
const std::vector<SettingRow>& SettingRows();
const SettingRow* FindSettingRow(int number);
// In page order.
const std::vector<SettingGroup>& SettingGroups();
