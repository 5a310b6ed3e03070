#include "setup/engine/setting_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/string_table.h"
#include "protocol/commands.h"

namespace {

using W = SetupWindow;
using namespace setup_ctl;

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

std::vector<SettingKey> MakeKeys() {
  static const SettingField kNewId = {
      "ID", "ID", 0, kIdShown, kIdNewId, 0, [](SetupValues& v) { return &v.id.newId; }, nullptr};
  std::vector<SettingKey> keys = {{kNewId, nullptr, 0, -1, 0}};
  for (const SettingRow& row : SettingRows()) {
    const std::size_t n = row.fields.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t index = row.fileLastKeyFirst ? n - 1 - i : i;
      keys.push_back(
          {row.fields[index], &row, index, row.number, row.IsList() ? row.listCount : 0});
    }
  }
  return keys;
}

// The read and the write exchange of a group of settings.
SetupExchange GroupExchange(const SettingGroup& g, bool write) {
  SetupExchange e{write ? g.writeRequest : g.readRequest,
                  std::string(g.name) + (write ? " write" : " read"),
                  g.window,
                  write ? kCmdSettingWrite : kCmdSettingRead,
                  {},
                  g.resultLabel,
                  {},
                  write ? g.readRequest : 0};
  for (const SettingRow& row : SettingRows()) {
    if (&row.Group() != &g) continue;
    e.settings.push_back(row.number);
    for (const SettingField& f : row.fields) e.values.push_back({f.shownLabel, f.key});
  }
  return e;
}

std::vector<SetupExchange> MakeExchanges() {
  namespace r = setup_request;
  std::vector<SetupExchange> list = {
      {r::kAutoSearch, "auto-search", W::kPanel, kCmdIdQuery, {}, setup_ids::kPanelStatus, {}, 0},
      {r::kFirmware, "firmware", W::kMain, kCmdFirmware, {}, setup_ids::kFirmwareLabel, {}, 0},
      {r::kIdChange, "device ID change", W::kId, kCmdIdQuery, {}, kResult, {{kIdShown, "ID"}}, 0},
      {r::kLineChange,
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
      {r::kFactoryReset, "factory settings", W::kShip, kCmdFactory, {}, kResult, {}, 0},
  };
  for (const SettingGroup& g : SettingGroups()) {
    list.push_back(GroupExchange(g, false));
    list.push_back(GroupExchange(g, true));
  }
  std::sort(list.begin(), list.end(),
            [](const SetupExchange& a, const SetupExchange& b) { return a.request < b.request; });
  return list;
}

}  // namespace

int SettingKey::ValueIn(const SetupValues& v) const {
  if (row != nullptr) return row->PageValueOf(v, index);
  return number(const_cast<SetupValues&>(v))->value;
}

// Stores without a range check: a list position has to be compared with listCount by the caller. A
// number goes through NumberField::Set so that the box's text changes along with its integer.
void SettingKey::SetIn(SetupValues& v, int value) const {
  if (IsList())
    *list(v) = value;
  else
    number(v)->Set(value);
}

std::string SettingKey::ValueText(int value) const {
  return row != nullptr ? row->PageValueText(index, value) : std::to_string(value);
}

const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> kKeys = MakeKeys();
  return kKeys;
}

// Both names must match, since a key is looked up within its section. The result is null for an
// unknown pair, which includes the line-setting names such as SPEED that some value labels carry.
const SettingKey* FindSettingKey(const std::string& section, const std::string& key) {
  for (const SettingKey& k : SettingKeys())
    if (SameName(k.section, section) && SameName(k.key, key)) return &k;
  return nullptr;
}

// Both tests are false for the exchanges with other commands, whose settings list is empty.
bool SetupExchange::IsSettingWrite() const { return command == kCmdSettingWrite; }
bool SetupExchange::IsSettingRead() const { return command == kCmdSettingRead; }

const std::vector<SetupExchange>& SetupExchanges() {
  static const std::vector<SetupExchange> kExchanges = MakeExchanges();
  return kExchanges;
}

// Searches by request number rather than by index, because the numbers have a gap: 3 is not in the
// table and gives null.
const SetupExchange* FindSetupExchange(int request) {
  for (const SetupExchange& e : SetupExchanges())
    if (e.request == request) return &e;
  return nullptr;
}

std::vector<int> BatchWriteRequests() {
  std::vector<int> order;
  for (const SettingGroup& g : SettingGroups()) order.push_back(g.writeRequest);
  return order;
}

std::vector<const SettingKey*> KeysOfExchange(const SetupExchange& e) {
  std::vector<const SettingKey*> keys;
  for (uint8_t s : e.settings) {
    const SettingRow* row = FindSettingRow(s);
    for (std::size_t i = 0; row != nullptr && i < row->fields.size(); ++i)
      for (const SettingKey& k : SettingKeys())
        if (k.row == row && k.index == i) keys.push_back(&k);
  }
  return keys;
}
