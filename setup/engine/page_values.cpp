/*
 * Moves values between edit texts and integers and checks them against the ranges and lists of the
 * setting rows. A button's validation first takes the texts of its boxes, then builds the rules of
 * its group and returns the first failure with its message and focus target. The integers are only
 * as fresh as the last Take, so code that reads them after typing has to run Take or a validation
 * first. SetupValues strings the page checks together for the file save and for batch tools, where
 * the panel's baud position or a given one sets the lowest time-out.
 */
#include "setup/engine/page_values.h"

#include <vector>

#include "base/edit_integer.h"
#include "base/host.h"
#include "base/string_table.h"
#include "link/port_discovery.h"
#include "link/port_selection.h"
#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "setup/engine/setup_text_ids.h"

namespace {

namespace t = setup_str;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// One number box of a page: its message and the range its value must lie in (0 is accepted as
// well where `zeroAllowed`). A "%d" of the message names the lowest value of the range.
struct BoxRule {
  // Points into the page the rule was made from, so a rule must not outlive that page.
  const NumberField* field;
  int text;
  int lo;
  int hi;
  bool zeroAllowed = false;
};

// The rule of the number box that setting `setting` is kept in; the time-outs' lowest non-zero
// value follows the baud position `panelBaud`.
BoxRule RuleOf(const NumberField& field, uint8_t setting, int panelBaud = -1) {
  // Dereferenced unchecked: `setting` must be a number that has a row in SettingRows().
  const SettingRow& row = *FindSettingRow(setting);
  // At baud position 8 a time-out's lowest value is 52, and its row allows 0 too: 0 and 52 pass,
  // 51 is refused.
  const int lo = row.baudMinimum ? HostPageValues::TimeoutMinimum(panelBaud) : row.lo;
  return {&field, row.rangeText, lo, row.hi, row.zeroAllowed};
}

// The boxes of each group in the order its button checks them.
BoxRule NewIdRule(const IdPageValues& p) { return {&p.newId, t::kNewIdRange, 0, 254}; }
std::vector<BoxRule> InventoryRules(const Iso15693PageValues& p) {
  return {RuleOf(p.inventoryTimeout, kSettingInventoryTimeout)};
}
std::vector<BoxRule> GeneralRules(const Iso15693PageValues& p) {
  return {RuleOf(p.generalTimeout, kSettingCommandTimeout), RuleOf(p.eofWait, kSettingEofWait)};
}
std::vector<BoxRule> Iso2Rules(const Iso2PageValues& p) {
  return {RuleOf(p.rfOffTime, kSettingRfOffTime), RuleOf(p.rfOnWait, kSettingRfOnWait)};
}
std::vector<BoxRule> ResponseSendingRules(const HostPageValues& p) {
  return {RuleOf(p.waitTime, kSettingResponseWait), RuleOf(p.dummyBytes, kSettingDummyBytes),
          RuleOf(p.idleTime, kSettingIdleTime)};
}
std::vector<BoxRule> CommandReceivingRules(const HostPageValues& p, int panelBaud) {
  return {RuleOf(p.flashBytes, kSettingFlashBytes),
          RuleOf(p.mainUnitTimeout, kSettingMainTimeout, panelBaud),
          RuleOf(p.lineFeedTimeout, kSettingLineFeedTimeout, panelBaud)};
}
BoxRule LedRule(const EtcPageValues& p) { return RuleOf(p.ledHoldTime, kSettingLedHoldTime); }

// A combo box's selection: a position of key `field`'s list of setting `setting`.
Validation CheckListValue(SetupWindow window, int value, uint8_t setting, std::size_t field) {
  const SettingRow& row = *FindSettingRow(setting);
  // Positions count from 0, so a list of 2 accepts 0 and 1; the -1 of a box without a selection
  // fails here.
  if (InRange(value, 0, row.listCount - 1)) return Validation::Ok();
  return Validation::Fail(LoadText(row.notListedText), window, row.fields[field].input);
}

// A page's boxes in order: an empty box is reported before any value out of range, each with its
// own message and the focus on the box.
Validation CheckBoxes(SetupWindow window, const std::vector<BoxRule>& rules) {
  // The number put into the message is the low end of the rule, which for the time-outs depends on
  // the baud position.
  const auto fail = [window](const BoxRule& r) {
    return Validation::Fail(TextWithNumber(r.text, r.lo), window, r.field->controlId);
  };
  // Emptiness has to be tested on the text, as an empty box has the value 0, which may be in
  // range. With a general time-out of 25 and an empty EOF wait, the EOF wait is reported, though
  // its box comes second.
  for (const BoxRule& r : rules) {
    if (r.field->Empty()) return fail(r);
  }
  for (const BoxRule& r : rules) {
    const int v = r.field->value;
    if (!(InRange(v, r.lo, r.hi) || (r.zeroAllowed && v == 0))) return fail(r);
  }
  return Validation::Ok();
}

// A single box whose empty text names no focus target; a value out of range puts the focus on it.
Validation CheckSingleBox(SetupWindow window, NumberField& field, const BoxRule& r) {
  // Takes the text itself, unlike CheckBoxes, whose callers must do so beforehand.
  if (!field.Take()) return Validation::Fail(LoadText(r.text), window, 0);
  if (!InRange(field.value, r.lo, r.hi))
    return Validation::Fail(LoadText(r.text), window, field.controlId);
  return Validation::Ok();
}

}  // namespace

bool ShowValidation(Host& host, const Validation& v) {
  if (v.ok) return true;
  host.MessageBox(v.message, LoadText(t::kCaption), MsgButtons::kOk, MsgIcon::kWarning);
  return false;
}

int IntFromEditText(const std::string& text) { return ParseEditInteger(text).value_or(0); }

std::string TextWithNumber(int id, int value) {
  std::string text = LoadText(id);
  const std::size_t at = text.find("%d");
  // Replaces the two characters of "%d"; a text without it is returned unchanged.
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

void NumberField::Set(int v) {
  value = v;
  text = std::to_string(v);
}

bool NumberField::Take() {
  // The result tells only whether there was text: a text without digits gives 0 and still returns
  // true.
  value = IntFromEditText(text);
  return !text.empty();
}

// --- panel ---

void PanelValues::SetPorts(std::vector<std::string> names, const std::string& adapterPort) {
  ports = std::move(names);
  // Computed from the new list, so `ports` must be replaced first. The typed name is dropped
  // because Take would prefer it to the selection.
  portSelection = InitialPortSelection(ports, adapterPort);
  typedPort.clear();
}

void PanelValues::SelectPortByPrefix(const std::string& name) {
  const int found = FirstPortWithPrefix(ports, name);
  // Without a match both the selection and a typed name stay as they are.
  if (found < 0) return;
  portSelection = found;
  typedPort.clear();
}

bool PanelValues::Take() {
  const bool selected = portSelection >= 0 && portSelection < static_cast<int>(ports.size());
  // A typed name wins over the selection. With neither, the port name becomes empty; the bounds
  // test keeps a selection of -1 from indexing the list.
  if (!typedPort.empty()) {
    portName = PortFromName(typedPort);
  } else {
    portName = selected ? ports[static_cast<std::size_t>(portSelection)] : std::string();
  }
  // The ID is updated even when the text is empty (to 0); the caller decides from the result
  // whether that is acceptable.
  const bool hasText = deviceIdText.Take();
  deviceId = deviceIdText.value;
  return hasText;
}

Validation PanelValues::Validate() {
  // Take must run first, because it sets the `deviceId` that the range test reads.
  if (!Take() || !InRange(deviceId, 0, 254))
    return Validation::Fail(LoadText(t::kPanelIdRange), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

Validation PanelValues::ValidateForSave() {
  // The result is ignored on purpose: an empty text has given 0, which is in range.
  Take();
  if (!InRange(deviceId, 0, 254))
    return Validation::Fail(LoadText(t::kPanelIdRange), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

std::optional<std::string> PanelValues::FileDeviceIdQuestion() const {
  if (!fileDeviceId) return std::nullopt;
  // A file ID of 300 is shown as 44 (300 - 256).
  const int shown = *fileDeviceId & 0xFF;
  // Once the user has typed another ID, the panel no longer says what the file said.
  if (deviceIdText.text != std::to_string(shown)) return std::nullopt;
  std::string text = LoadText(t::kFileDeviceIdQuestion);
  // Each pass fills the first "%d" still left, so the numbers go in from left to right: 300, 44,
  // 44 for a file ID of 300. A text with fewer places ends the loop early.
  for (const int v : {*fileDeviceId, shown, shown}) {
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(v));
  }
  return text;
}

// --- pages ---

Validation IdPageValues::Validate() {
  return CheckSingleBox(SetupWindow::kId, newId, NewIdRule(*this));
}

void Iso15693PageValues::TakeAll() {
  inventoryTimeout.Take();
  generalTimeout.Take();
  eofWait.Take();
}

Validation Iso15693PageValues::ValidateInventory() {
  // Takes all three boxes of the page, though only the inventory time-out is checked here.
  TakeAll();
  return CheckBoxes(SetupWindow::kIso15693, InventoryRules(*this));
}

Validation Iso15693PageValues::ValidateGeneral() {
  TakeAll();
  return CheckBoxes(SetupWindow::kIso15693, GeneralRules(*this));
}

Validation Iso2PageValues::Validate() {
  rfOffTime.Take();
  rfOnWait.Take();
  return CheckBoxes(SetupWindow::kIso2, Iso2Rules(*this));
}

int HostPageValues::TimeoutMinimum(int panelBaud) {
  // Indexed by list position, not by bit/s; the minimum falls as the position rises, from 7513 at
  // 0 to 33 at 9.
  static constexpr int kMinimum[10] = {7513, 3763, 1888, 950, 482, 247, 130, 91, 52, 33};
  return InRange(panelBaud, 0, 9) ? kMinimum[panelBaud] : 52;
}

std::string HostPageValues::TimeoutTooltip(int panelBaud) {
  return TextWithNumber(t::kTimeoutTip, TimeoutMinimum(panelBaud));
}

void HostPageValues::TakeAll() {
  for (NumberField* f :
       {&waitTime, &dummyBytes, &idleTime, &flashBytes, &mainUnitTimeout, &lineFeedTimeout})
    f->Take();
}

Validation HostPageValues::ValidateResponseSending() {
  TakeAll();
  return CheckBoxes(SetupWindow::kHost, ResponseSendingRules(*this));
}

Validation HostPageValues::ValidateCommandReceiving(int panelBaud) {
  TakeAll();
  return CheckBoxes(SetupWindow::kHost, CommandReceivingRules(*this, panelBaud));
}

Validation RfPageValues::ValidateRxInput() const {
  // The last argument is the key's index in the setting's row: 0 is dynamic switching, 1 the input
  // path. The first failure is the one reported.
  Validation v = CheckListValue(SetupWindow::kRf, dynamicSwitching, kSettingRxInput, 0);
  return v.ok ? CheckListValue(SetupWindow::kRf, inputPath, kSettingRxInput, 1) : v;
}

Validation RfPageValues::ValidateProtocol() const {
  return CheckListValue(SetupWindow::kRf, protocol, kSettingProtocol, 0);
}

Validation EtcPageValues::ValidateRssi() const {
  return CheckListValue(SetupWindow::kEtc, rssiSelection, kSettingRssiSelection, 0);
}

Validation EtcPageValues::ValidateLed() {
  return CheckSingleBox(SetupWindow::kEtc, ledHoldTime, LedRule(*this));
}

std::vector<Validation> SetupValues::PageValidations(int deviceBaud) {
  // Any negative `deviceBaud` selects the panel's position, not just -1.
  const int baud = deviceBaud >= 0 ? deviceBaud : panel.baud;
  // A braced list is evaluated from left to right, which fixes the order of the results. Every
  // validation runs even after a failure, so the integers of all number boxes on the pages are up
  // to date afterwards.
  return {id.Validate(),
          rf.ValidateRxInput(),
          rf.ValidateProtocol(),
          iso15693.ValidateInventory(),
          iso15693.ValidateGeneral(),
          iso2.Validate(),
          host.ValidateResponseSending(),
          host.ValidateCommandReceiving(baud),
          etc.ValidateLed(),
          etc.ValidateRssi()};
}

Validation SetupValues::ValidatePages(int deviceBaud) {
  for (Validation& v : PageValidations(deviceBaud)) {
    if (!v.ok) return v;
  }
  return Validation::Ok();
}

Validation SetupValues::ValidateAll() {
  Validation v = panel.ValidateForSave();
  // The pages are neither taken nor checked when the panel fails.
  return v.ok ? ValidatePages() : v;
}

std::vector<NumberRange> SetupValues::NumberRanges(int deviceBaud) const {
  const int baud = deviceBaud >= 0 ? deviceBaud : panel.baud;
  // The new ID has no setting row, so its range is added by hand in front of the others.
  const BoxRule id = NewIdRule(this->id);
  std::vector<NumberRange> ranges = {{id.field, id.lo, id.hi, id.zeroAllowed}};
  // The rows' accessors take a non-const object; only addresses and values are read through this
  // reference.
  SetupValues& v = const_cast<SetupValues&>(*this);
  for (const SettingRow& row : SettingRows()) {
    if (row.IsList()) continue;
    const BoxRule r = RuleOf(*row.fields[0].number(v), row.number, baud);
    // The entry points at a box inside this object and is valid only as long as the object lives.
    ranges.push_back({r.field, r.lo, r.hi, r.zeroAllowed});
  }
  return ranges;
}
