/*
 * Keeps two constant tables, one of setting keys and one of exchanges, and the lookups that join
 * them. An exchange names its settings by number; KeysOfExchange turns those numbers into keys
 * through KeysOfSetting, and each key reaches its value in a SetupValues through one of two
 * accessor functions. Both tables are built on first use and stay unchanged, so the pointers the
 * lookups return remain valid while the program runs.
 */
#include "setup/engine/setting_table.h"

#include <cstring>

#include "protocol/commands.h"
#include "protocol/config_commands.h"

namespace {

using W = SetupWindow;
using namespace setup_ctl;

// Fillers for the accessor a row has no use for. They return null, so a caller must ask IsList()
// before it dereferences the result of number or list.
NumberField* NoNumber(SetupValues&) { return nullptr; }
int* NoList(SetupValues&) { return nullptr; }

// Each macro fills two members at once, number and then list, so the two must stay adjacent and in
// this order in SettingKey. The lambdas capture nothing, which lets them convert to plain function
// pointers.
#define NUMBER(expr) [](SetupValues& v) -> NumberField* { return &v.expr; }, NoList
#define LIST(expr) NoNumber, [](SetupValues& v) -> int* { return &v.expr; }

// Compares without regard to case, so "rf" finds "RF".
bool SameName(const char* a, const std::string& b) {
  if (std::strlen(a) != b.size()) return false;
  // The lengths are equal here, which keeps a[i] within its string. The casts to unsigned char are
  // needed because toupper is undefined for negative values, which bytes above 0x7F can be as
  // plain char.
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The accessors take a non-const SetupValues so that SetIn can share them; the const_cast is
// harmless because this method only reads through the pointer.
int SettingKey::ValueIn(const SetupValues& v) const {
  SetupValues& m = const_cast<SetupValues&>(v);
  if (IsList()) return *list(m);
  return number(m)->value;
}

// Stores without a range check: a list position has to be compared with listCount by the caller. A
// number goes through NumberField::Set so that the box's text changes along with its integer.
void SettingKey::SetIn(SetupValues& v, int value) const {
  if (IsList())
    *list(v) = value;
  else
    number(v)->Set(value);
}

// A default here is independent of the value a page starts with: INVENTORY reads as 15 when its
// key is missing, while its box is constructed with 3. RX_INPUT and AUTO share one setting number
// because they travel as two bytes of the same setting. ID has -1, so no setting chain picks it
// up.
const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> kKeys = {
      {"ID", "ID", 0, 0, -1, NUMBER(id.newId)},
      {"RF", "RX_INPUT", 0, 2, kSettingRxInput, LIST(rf.inputPath)},
      {"RF", "AUTO", 0, 2, kSettingRxInput, LIST(rf.dynamicSwitching)},
      {"RF", "PROTOCOL", 0, kProtocolListCount, kSettingProtocol, LIST(rf.protocol)},
      {"ISO", "INVENTORY", 15, 0, kSettingInventoryTimeout, NUMBER(iso15693.inventoryTimeout)},
      {"ISO", "ALL", 15, 0, kSettingCommandTimeout, NUMBER(iso15693.generalTimeout)},
      {"ISO", "EOF_WAIT", 10, 0, kSettingEofWait, NUMBER(iso15693.eofWait)},
      {"ISO2", "RF_OFF", 5, 0, kSettingRfOffTime, NUMBER(iso2.rfOffTime)},
      {"ISO2", "RF_ON", 5, 0, kSettingRfOnWait, NUMBER(iso2.rfOnWait)},
      {"HOST", "WAIT", 0, 0, kSettingResponseWait, NUMBER(host.waitTime)},
      {"HOST", "DUMMY", 0, 0, kSettingDummyBytes, NUMBER(host.dummyBytes)},
      {"HOST", "IDLE", 0, 0, kSettingIdleTime, NUMBER(host.idleTime)},
      {"HOST", "FLASH", 0, 0, kSettingFlashBytes, NUMBER(host.flashBytes)},
      {"HOST", "TIMEOUT", 0, 0, kSettingMainTimeout, NUMBER(host.mainUnitTimeout)},
      {"HOST", "RETURN", 0, 0, kSettingLineFeedTimeout, NUMBER(host.lineFeedTimeout)},
      {"ETC", "LED_TIME", 250, 0, kSettingLedHoldTime, NUMBER(etc.ledHoldTime)},
      {"ETC", "RSSI", 0, 2, kSettingRssiSelection, LIST(etc.rssiSelection)},
  };
  return kKeys;
}

#undef NUMBER
#undef LIST

// Both names must match, since a key is looked up within its section. The result is null for an
// unknown pair, which includes the line-setting names such as SPEED that some value labels carry.
const SettingKey* FindSettingKey(const std::string& section, const std::string& key) {
  for (const SettingKey& k : SettingKeys())
    if (SameName(k.section, section) && SameName(k.key, key)) return &k;
  return nullptr;
}

// The RX input is answered apart because the table lists RX_INPUT before AUTO; the loop below
// would return them in that order and swap the two bytes.
std::vector<const SettingKey*> KeysOfSetting(int setting) {
  std::vector<const SettingKey*> keys;
  // The RX input's two bytes in frame order: dynamic switching, then the input path.
  if (setting == kSettingRxInput)
    return {FindSettingKey("RF", "AUTO"), FindSettingKey("RF", "RX_INPUT")};
  // The remaining settings have one row each, so one key is found, or none for a number the table
  // lacks.
  for (const SettingKey& k : SettingKeys())
    if (k.setting == setting) keys.push_back(&k);
  return keys;
}

// Both tests are false for the exchanges with other commands, whose settings list is empty.
bool SetupExchange::IsSettingWrite() const { return command == kCmdSettingWrite; }
bool SetupExchange::IsSettingRead() const { return command == kCmdSettingRead; }

// A write and its read-back share window, settings, result label and value labels, so a change to
// one row belongs in the other too. For the writes 15 to 23 the read-back is the request less 11:
// 15 reads back with 4, 23 with 12. Value labels follow the order of the settings, with AUTO
// before RX_INPUT. Several windows use kResult, so a label number identifies a control only
// together with its window.
const std::vector<SetupExchange>& SetupExchanges() {
  static const std::vector<SetupExchange> kExchanges = {
      {1, "auto-search", W::kPanel, kCmdIdQuery, {}, setup_ids::kPanelStatus, {}, 0},
      {2, "firmware", W::kMain, kCmdFirmware, {}, setup_ids::kFirmwareLabel, {}, 0},
      {4,
       "host response sending read",
       W::kHost,
       kCmdSettingRead,
       {kSettingResponseWait, kSettingDummyBytes, kSettingIdleTime},
       kHostResponseResult,
       {{kHostWaitShown, "WAIT"}, {kHostDummyShown, "DUMMY"}, {kHostIdleShown, "IDLE"}},
       0},
      {5,
       "host command receiving read",
       W::kHost,
       kCmdSettingRead,
       {kSettingFlashBytes, kSettingMainTimeout, kSettingLineFeedTimeout},
       kHostReceivingResult,
       {{kHostFlashShown, "FLASH"},
        {kHostMainTimeoutShown, "TIMEOUT"},
        {kHostLineFeedTimeoutShown, "RETURN"}},
       0},
      {6,
       "RX input read",
       W::kRf,
       kCmdSettingRead,
       {kSettingRxInput},
       kRfRxResult,
       {{kRfDynamicShown, "AUTO"}, {kRfInputPathShown, "RX_INPUT"}},
       0},
      {7,
       "protocol read",
       W::kRf,
       kCmdSettingRead,
       {kSettingProtocol},
       kRfProtocolResult,
       {{kRfProtocolShown, "PROTOCOL"}},
       0},
      {8,
       "LED read",
       W::kEtc,
       kCmdSettingRead,
       {kSettingLedHoldTime},
       kEtcLedResult,
       {{kEtcLedShown, "LED_TIME"}},
       0},
      {9,
       "ISO15693 inventory read",
       W::kIso15693,
       kCmdSettingRead,
       {kSettingInventoryTimeout},
       kIsoInventoryResult,
       {{kIsoInventoryShown, "INVENTORY"}},
       0},
      {10,
       "ISO15693 general read",
       W::kIso15693,
       kCmdSettingRead,
       {kSettingCommandTimeout, kSettingEofWait},
       kIsoGeneralResult,
       {{kIsoGeneralShown, "ALL"}, {kIsoEofWaitShown, "EOF_WAIT"}},
       0},
      {11,
       "ISO15693 RF power read",
       W::kIso2,
       kCmdSettingRead,
       {kSettingRfOffTime, kSettingRfOnWait},
       kResult,
       {{kIso2RfOffShown, "RF_OFF"}, {kIso2RfOnShown, "RF_ON"}},
       0},
      {12,
       "RSSI selection read",
       W::kEtc,
       kCmdSettingRead,
       {kSettingRssiSelection},
       kEtcRssiResult,
       {{kEtcRssiShown, "RSSI"}},
       0},
      {13, "device ID change", W::kId, kCmdIdQuery, {}, kResult, {{kIdShown, "ID"}}, 0},
      {14,
       "line settings change",
       W::kLineSettings,
       kCmdLineSettingsRead,
       {},
       kResult,
       {{kLineBaud, "SPEED"},
        {kLineDataBits, "DATA"},
        {kLineParity, "PARITY"},
        {kLineStopBits, "STOP"}},
       0},
      {15,
       "host response sending write",
       W::kHost,
       kCmdSettingWrite,
       {kSettingResponseWait, kSettingDummyBytes, kSettingIdleTime},
       kHostResponseResult,
       {{kHostWaitShown, "WAIT"}, {kHostDummyShown, "DUMMY"}, {kHostIdleShown, "IDLE"}},
       4},
      {16,
       "host command receiving write",
       W::kHost,
       kCmdSettingWrite,
       {kSettingFlashBytes, kSettingMainTimeout, kSettingLineFeedTimeout},
       kHostReceivingResult,
       {{kHostFlashShown, "FLASH"},
        {kHostMainTimeoutShown, "TIMEOUT"},
        {kHostLineFeedTimeoutShown, "RETURN"}},
       5},
      {17,
       "RX input write",
       W::kRf,
       kCmdSettingWrite,
       {kSettingRxInput},
       kRfRxResult,
       {{kRfDynamicShown, "AUTO"}, {kRfInputPathShown, "RX_INPUT"}},
       6},
      {18,
       "protocol write",
       W::kRf,
       kCmdSettingWrite,
       {kSettingProtocol},
       kRfProtocolResult,
       {{kRfProtocolShown, "PROTOCOL"}},
       7},
      {19,
       "LED write",
       W::kEtc,
       kCmdSettingWrite,
       {kSettingLedHoldTime},
       kEtcLedResult,
       {{kEtcLedShown, "LED_TIME"}},
       8},
      {20,
       "ISO15693 inventory write",
       W::kIso15693,
       kCmdSettingWrite,
       {kSettingInventoryTimeout},
       kIsoInventoryResult,
       {{kIsoInventoryShown, "INVENTORY"}},
       9},
      {21,
       "ISO15693 general write",
       W::kIso15693,
       kCmdSettingWrite,
       {kSettingCommandTimeout, kSettingEofWait},
       kIsoGeneralResult,
       {{kIsoGeneralShown, "ALL"}, {kIsoEofWaitShown, "EOF_WAIT"}},
       10},
      {22,
       "ISO15693 RF power write",
       W::kIso2,
       kCmdSettingWrite,
       {kSettingRfOffTime, kSettingRfOnWait},
       kResult,
       {{kIso2RfOffShown, "RF_OFF"}, {kIso2RfOnShown, "RF_ON"}},
       11},
      {23,
       "RSSI selection write",
       W::kEtc,
       kCmdSettingWrite,
       {kSettingRssiSelection},
       kEtcRssiResult,
       {{kEtcRssiShown, "RSSI"}},
       12},
      {24, "factory settings", W::kShip, kCmdFactory, {}, kResult, {}, 0},
  };
  return kExchanges;
}

// Searches by request number rather than by index, because the numbers have a gap: 3 is not in the
// table and gives null.
const SetupExchange* FindSetupExchange(int request) {
  for (const SetupExchange& e : SetupExchanges())
    if (e.request == request) return &e;
  return nullptr;
}

// The order is not numeric, since the host page comes after the ISO pages: RF 17 and 18, ISO 20 to
// 22, host 15 and 16, then 19 and 23. Device ID, line settings and factory settings are left out;
// they are not setting writes.
const std::vector<int>& BatchWriteRequests() {
  static const std::vector<int> kOrder = {17, 18, 20, 21, 22, 15, 16, 19, 23};
  return kOrder;
}

// Keeps the chain's order, so the keys line up with the values in the frame. Request 21 gives ALL,
// then EOF_WAIT; request 17 has one setting but gives two keys, AUTO and RX_INPUT. An exchange
// without settings gives an empty list.
std::vector<const SettingKey*> KeysOfExchange(const SetupExchange& e) {
  std::vector<const SettingKey*> keys;
  for (uint8_t s : e.settings)
    for (const SettingKey* k : KeysOfSetting(s)) keys.push_back(k);
  return keys;
}
