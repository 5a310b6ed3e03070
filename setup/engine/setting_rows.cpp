/*
 * Describes the device settings as a table of rows and converts each setting between the page's
 * value, the raw numbers of a SettingValue and the bytes exchanged with the device. For a write,
 * ValueIn collects the page's values and WriteData makes the bytes; for a read, ReadValue extracts
 * the numbers from a response and SetIn stores them in the page. FieldValue decides whether raw
 * numbers belong to a row's list, both for SetIn and for the display texts. The tables are built
 * on first use and stay constant, so references and pointers to rows can be kept.
 */
#include "setup/engine/setting_rows.h"

#include "base/string_table.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"
#include "setup/engine/setup_text_ids.h"

namespace {

using W = SetupWindow;
using C = SettingCoding;
using namespace setup_ctl;
namespace t = setup_str;

// Index of the first data byte in a response.
constexpr std::size_t kDataStart = 7;

// Fill the accessor that a field does not use: a list field has no number box and a number field
// no list position. Callers therefore test IsList() before they pick one.
NumberField* NoNumber(SetupValues&) { return nullptr; }
int* NoList(SetupValues&) { return nullptr; }

// The page value a key is kept in.
#define NUMBER(expr) [](SetupValues& v) -> NumberField* { return &v.expr; }, NoList
// Both macros expand to two initialisers, the number accessor and then the list accessor, so they
// must stay last in a field's braces.
#define LIST(expr) NoNumber, [](SetupValues& v) -> int* { return &v.expr; }

// The values are indexes into SettingGroups(); a group inserted here needs its entry at the same
// place there.
enum Group {
  kRxInput,
  kProtocol,
  kInventory,
  kGeneral,
  kRfPower,
  kResponse,
  kReceiving,
  kLed,
  kRssi
};

// A number setting: its range and message.
SettingRow Number(uint8_t number, uint8_t writeWidth, uint8_t readWidth, SettingField field, int lo,
                  int hi, int text, Group group, bool zeroAllowed = false) {
  // Only the two time-outs take 0, and their lowest other value follows the baud rate.
  return {number,      writeWidth,  readWidth, C::kNumber, {field}, false, lo,   hi,
          zeroAllowed, zeroAllowed, text,      0,          0,       false, group};
}

// A list setting: one byte per key, or the protocol's pair.
SettingRow List(uint8_t number, C coding, std::vector<SettingField> fields, int count,
                int notListedText, bool acceptsE1, Group group, bool fileLastKeyFirst = false) {
  // The protocol has one key but two bytes, mode and variant; the other lists have a byte per key.
  // The size must be read here, before `fields` is moved from below.
  const uint8_t width = coding == C::kProtocol ? 2 : static_cast<uint8_t>(fields.size());
  return {number, width, width, coding, std::move(fields), fileLastKeyFirst, 0,    0,
          false,  false, 0,     count,  notListedText,     acceptsE1,        group};
}

// The row order is also the order in which SetupValues::NumberRanges lists the boxes, so the rows
// follow the pages. A field's place in its row matters as well: it is the index of its part in
// SettingValue and of its byte on the line.
std::vector<SettingRow> MakeRows() {
  // Fits the three bytes the time-outs are sent in, whose largest value is 16777215.
  constexpr int kTimeoutMaximum = 16777214;
  std::vector<SettingRow> rows = {
      // The RX input's bytes are dynamic switching, then the input path; the file keeps the
      // input path first.
      List(kSettingRxInput, C::kCodes,
           {{"RF", "AUTO", 0, kRfDynamicShown, kRfDynamic, t::kOff, LIST(rf.dynamicSwitching)},
            {"RF", "RX_INPUT", 0, kRfInputPathShown, kRfInputPath, t::kRxIn1, LIST(rf.inputPath)}},
           2, t::kRxInputNotListed, true, kRxInput, true),
      List(kSettingProtocol, C::kProtocol,
           {{"RF", "PROTOCOL", 0, kRfProtocolShown, kRfProtocol, t::kProtocolIdle,
             LIST(rf.protocol)}},
           kProtocolListCount, t::kProtocolNotListed, true, kProtocol),
      Number(kSettingInventoryTimeout, 1, 1,
             {"ISO", "INVENTORY", 15, kIsoInventoryShown, setup_ctl::kIsoInventory, 0,
              NUMBER(iso15693.inventoryTimeout)},
             1, 20, t::kInventoryRange, kInventory),
      Number(kSettingCommandTimeout, 1, 1,
             {"ISO", "ALL", 15, kIsoGeneralShown, kIsoGeneral, 0, NUMBER(iso15693.generalTimeout)},
             1, 20, t::kGeneralRange, kGeneral),
      Number(kSettingEofWait, 1, 1,
             {"ISO", "EOF_WAIT", 10, kIsoEofWaitShown, kIsoEofWait, 0, NUMBER(iso15693.eofWait)}, 1,
             20, t::kEofWaitRange, kGeneral),
      // The RF power times are written with a second byte 0 and read from d1 alone.
      Number(kSettingRfOffTime, 2, 1,
             {"ISO2", "RF_OFF", 5, kIso2RfOffShown, kIso2RfOff, 0, NUMBER(iso2.rfOffTime)}, 0, 100,
             t::kRfOffRange, kRfPower),
      Number(kSettingRfOnWait, 2, 1,
             {"ISO2", "RF_ON", 5, kIso2RfOnShown, kIso2RfOn, 0, NUMBER(iso2.rfOnWait)}, 0, 100,
             t::kRfOnRange, kRfPower),
      Number(kSettingResponseWait, 2, 2,
             {"HOST", "WAIT", 0, kHostWaitShown, kHostWait, 0, NUMBER(host.waitTime)}, 0, 6250,
             t::kWaitRange, kResponse),
      Number(kSettingDummyBytes, 1, 1,
             {"HOST", "DUMMY", 0, kHostDummyShown, kHostDummy, 0, NUMBER(host.dummyBytes)}, 0, 32,
             t::kDummyRange, kResponse),
      Number(kSettingIdleTime, 3, 3,
             {"HOST", "IDLE", 0, kHostIdleShown, kHostIdle, 0, NUMBER(host.idleTime)}, 0, 2500,
             t::kIdleRange, kResponse),
      Number(kSettingFlashBytes, 1, 1,
             {"HOST", "FLASH", 0, kHostFlashShown, kHostFlash, 0, NUMBER(host.flashBytes)}, 0, 32,
             t::kFlashRange, kReceiving),
      Number(kSettingMainTimeout, 3, 3,
             {"HOST", "TIMEOUT", 0, kHostMainTimeoutShown, kHostMainTimeout, 0,
              NUMBER(host.mainUnitTimeout)},
             0, kTimeoutMaximum, t::kMainTimeoutRange, kReceiving, true),
      Number(kSettingLineFeedTimeout, 3, 3,
             {"HOST", "RETURN", 0, kHostLineFeedTimeoutShown, kHostLineFeedTimeout, 0,
              NUMBER(host.lineFeedTimeout)},
             0, kTimeoutMaximum, t::kLineFeedTimeoutRange, kReceiving, true),
      Number(kSettingLedHoldTime, 2, 2,
             {"ETC", "LED_TIME", 250, kEtcLedShown, kEtcLed, 0, NUMBER(etc.ledHoldTime)}, 0, 65534,
             t::kLedRange, kLed),
      List(kSettingRssiSelection, C::kCodes,
           {{"ETC", "RSSI", 0, kEtcRssiShown, kEtcRssi, t::kSelected, LIST(etc.rssiSelection)}}, 2,
           t::kRssiNotListed, false, kRssi),
  };
  return rows;
}

#undef NUMBER
#undef LIST

}  // namespace

const std::vector<SettingGroup>& SettingGroups() {
  namespace r = setup_request;
  // Must keep the order of the Group enumeration, as SettingRow::Group() indexes this list without
  // a check.
  static const std::vector<SettingGroup> kGroups = {
      {"RX input", W::kRf, kRfRxResult, r::kRxInputRead, r::kRxInputWrite},
      {"protocol", W::kRf, kRfProtocolResult, r::kProtocolRead, r::kProtocolWrite},
      {"ISO15693 inventory", W::kIso15693, kIsoInventoryResult, r::kInventoryRead,
       r::kInventoryWrite},
      {"ISO15693 general", W::kIso15693, kIsoGeneralResult, r::kGeneralRead, r::kGeneralWrite},
      {"ISO15693 RF power", W::kIso2, kResult, r::kRfPowerRead, r::kRfPowerWrite},
      {"host response sending", W::kHost, kHostResponseResult, r::kHostResponseRead,
       r::kHostResponseWrite},
      {"host command receiving", W::kHost, kHostReceivingResult, r::kHostReceivingRead,
       r::kHostReceivingWrite},
      {"LED", W::kEtc, kEtcLedResult, r::kLedRead, r::kLedWrite},
      {"RSSI selection", W::kEtc, kEtcRssiResult, r::kRssiRead, r::kRssiWrite},
  };
  return kGroups;
}

const std::vector<SettingRow>& SettingRows() {
  // Built once and never resized, so the pointers FindSettingRow returns stay valid.
  static const std::vector<SettingRow> kRows = MakeRows();
  return kRows;
}

// Gives nullptr for a number without a row; a caller that dereferences the result directly must
// pass one of the numbers in MakeRows.
const SettingRow* FindSettingRow(int number) {
  for (const SettingRow& row : SettingRows())
    if (row.number == number) return &row;
  return nullptr;
}

const SettingGroup& SettingRow::Group() const { return SettingGroups()[group]; }

// For a number this is the integer last taken or set, not the text in the box, so a typed value
// has to be taken first.
int SettingRow::PageValueOf(const SetupValues& v, std::size_t field) const {
  // The accessors need a non-const object; nothing is written through it here.
  SetupValues& m = const_cast<SetupValues&>(v);
  const SettingField& f = fields[field];
  return IsList() ? *f.list(m) : f.number(m)->value;
}

SettingValue SettingRow::ValueIn(const SetupValues& v) const {
  SettingValue value;
  if (coding == SettingCoding::kProtocol) {
    // The page holds one list position, while the device expects the pair that stands for it.
    const ProtocolSetting p = ProtocolAtPosition(PageValueOf(v, 0));
    value.parts = {p.mode, p.variant};
    return value;
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    value.parts[i] = static_cast<uint32_t>(PageValueOf(v, i));
  return value;
}

std::optional<int> SettingRow::FieldValue(const SettingValue& value, std::size_t field) const {
  switch (coding) {
    case SettingCoding::kProtocol: {
      const ProtocolSetting p{static_cast<uint8_t>(value.parts[0]),
                              static_cast<uint8_t>(value.parts[1])};
      const int position = ProtocolPositionOf(p);
      // Converting the position back shows whether the pair is really in the list: a pair that
      // comes back different has no position of its own.
      if (ProtocolAtPosition(position) != p) return std::nullopt;
      return position;
    }
    case SettingCoding::kCodes:
      // The comparison is unsigned, so one test covers both ends: with a count of 2 only 0 and 1
      // pass.
      if (value.parts[field] >= static_cast<uint32_t>(listCount)) return std::nullopt;
      return static_cast<int>(value.parts[field]);
    case SettingCoding::kNumber:
      break;
  }
  // Numbers are passed on without a range check; the ranges are applied by the page validations.
  return static_cast<int>(value.parts[0]);
}

bool SettingRow::SetIn(SetupValues& v, const SettingValue& value) const {
  // Two places are enough, as no row has more than two keys.
  std::array<int, 2> page{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::optional<int> p = FieldValue(value, i);
    if (!p) return false;
    page[i] = *p;
  }
  // Stored only after every key was accepted, so a refused value changes nothing: for the RX
  // input, parts 1 and 5 fail on the 5, and dynamic switching keeps its old position.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (IsList())
      *fields[i].list(v) = page[i];
    else
      fields[i].number(v)->Set(page[i]);
  }
  return true;
}

std::vector<uint8_t> SettingRow::WriteData(const SettingValue& value) const {
  // The setting number leads the data; the value's bytes follow it.
  std::vector<uint8_t> data{number};
  if (coding == SettingCoding::kNumber) {
    // A response wait of 300 in two bytes gives 44, then 1 (44 + 256).
    AppendLowByteFirst(data, value.parts[0], readWidth);
    // Pads with zeros where more bytes are written than read: an RF off time of 5 is sent as the
    // number, 5, 0. With equal widths it changes nothing.
    data.resize(1 + writeWidth, 0);
    return data;
  }
  // Each part is cut to one byte, so list values should have passed their validation before they
  // get here.
  for (std::size_t i = 0; i < writeWidth; ++i) data.push_back(static_cast<uint8_t>(value.parts[i]));
  return data;
}

std::optional<SettingValue> SettingRow::ReadValue(std::span<const uint8_t> r) const {
  // Must come before the subspan below, which has undefined behaviour when the range reaches past
  // the end of the response.
  if (DataCount(r) < static_cast<std::size_t>(1 + readWidth)) return std::nullopt;
  // The value starts one byte after the data start, matching WriteData, where the number comes
  // first. Further bytes are ignored.
  const std::span<const uint8_t> bytes = r.subspan(kDataStart + 1, readWidth);
  SettingValue value;
  if (coding == SettingCoding::kNumber) {
    value.parts[0] = LowByteFirstValue(bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) value.parts[i] = bytes[i];
  }
  return value;
}

std::string SettingRow::ShownText(const SettingValue& value, std::size_t field) const {
  if (!IsList()) return std::to_string(value.parts[0]);
  const std::optional<int> p = FieldValue(value, field);
  // The texts of a list have consecutive ids in list order, so the position is simply added to the
  // first id.
  if (p) return LoadText(fields[field].firstText + *p);
  // A pair outside the list is shown as both numbers, since one of them alone would not identify
  // it.
  if (coding == SettingCoding::kProtocol) return NumbersText(value);
  return std::to_string(value.parts[field]);
}

std::string SettingRow::PageValueText(std::size_t field, int pageValue) const {
  std::string text = std::to_string(pageValue);
  // Without a list text the bare number is returned, for example "-1" for a box without a
  // selection.
  if (!IsList() || pageValue < 0 || pageValue >= listCount) return text;
  return text + " (" + LoadText(fields[field].firstText + pageValue) + ")";
}

std::string SettingRow::NumbersText(const SettingValue& value) const {
  if (coding == SettingCoding::kNumber) return std::to_string(value.parts[0]);
  std::string text;
  // Joins the parts with slashes: an RX input of 1 and 0 reads "1/0".
  for (std::size_t i = 0; i < readWidth; ++i)
    text += (i ? "/" : "") + std::to_string(value.parts[i]);
  return text;
}

// An entry's index equals the page value that selects it. A number row has a list count of 0 and
// gives an empty result.
std::vector<std::string> SettingRow::ListTexts(std::size_t field) const {
  std::vector<std::string> texts;
  for (int i = 0; i < listCount; ++i) texts.push_back(LoadText(fields[field].firstText + i));
  return texts;
}
