/*
 * Converts what the user typed into integers and checks them before they are sent or saved.
 * Validating a page with number boxes first takes its texts, so it changes the values as well as
 * judging them; the integers are then tested against rule lists, and the first failure comes back
 * for ShowValidation to display. NumberRanges reads the same lists, so a range edited there
 * changes both. SetupValues runs the panel first, then the pages in a fixed order.
 */
#include "setup/engine/page_values.h"

#include <vector>

#include "base/edit_integer.h"
#include "base/host.h"
#include "base/string_table.h"
#include "link/port_discovery.h"
#include "link/port_selection.h"
#include "protocol/config_commands.h"

namespace {

constexpr int kCaptionText = 138;
constexpr int kTimeoutMaximum = 16777214;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// One number box of a page: its message and the range its value must lie in (0 is accepted as
// well where `zeroAllowed`). A "%d" of the message names the lowest value of the range.
struct BoxRule {
  // Points into the page the rules were built from, so a rule list must not outlive that page. The
  // functions below build a new list for each check.
  const NumberField* field;
  int text;
  int lo;
  int hi;
  bool zeroAllowed = false;
};

// The boxes of each group in the order its button checks them. The validations and the list of
// every range (a batch tool) read the same rules.
std::vector<BoxRule> IdRules(const IdPageValues& p) { return {{&p.newId, 213, 0, 254}}; }
std::vector<BoxRule> InventoryRules(const Iso15693PageValues& p) {
  return {{&p.inventoryTimeout, 214, 1, 20}};
}
std::vector<BoxRule> GeneralRules(const Iso15693PageValues& p) {
  return {{&p.generalTimeout, 215, 1, 20}, {&p.eofWait, 216, 1, 20}};
}
std::vector<BoxRule> Iso2Rules(const Iso2PageValues& p) {
  return {{&p.rfOffTime, 230, 0, 100}, {&p.rfOnWait, 231, 0, 100}};
}
std::vector<BoxRule> ResponseSendingRules(const HostPageValues& p) {
  return {{&p.waitTime, 217, 0, 6250}, {&p.dummyBytes, 218, 0, 32}, {&p.idleTime, 219, 0, 2500}};
}
// The lower bound of both time-outs moves with the baud position. At position 9 they accept 0 and
// 33 upwards but refuse 1 to 32; at position 0 the lowest accepted value besides 0 is 7513.
std::vector<BoxRule> CommandReceivingRules(const HostPageValues& p, int panelBaud) {
  const int m = HostPageValues::TimeoutMinimum(panelBaud);
  return {{&p.flashBytes, 220, 0, 32},
          {&p.mainUnitTimeout, 221, m, kTimeoutMaximum, true},
          {&p.lineFeedTimeout, 222, m, kTimeoutMaximum, true}};
}
std::vector<BoxRule> LedRules(const EtcPageValues& p) { return {{&p.ledHoldTime, 223, 0, 65534}}; }

// A page's boxes in order: an empty box is reported before any value out of range, each with its
// own message and the focus on the box.
Validation CheckBoxes(SetupWindow window, const std::vector<BoxRule>& rules) {
  // The lowest value goes into the message, so a time-out refusal names the minimum for the
  // current baud position.
  const auto fail = [window](const BoxRule& r) {
    return Validation::Fail(TextWithNumber(r.text, r.lo), window, r.field->controlId);
  };
  // Two passes make emptiness win over order: with generalTimeout at 99 and eofWait empty, the
  // user sees text 216 for the second box, not 215 for the first.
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
  // Takes the text itself, whereas CheckBoxes relies on its caller having taken the fields
  // already.
  if (!field.Take()) return Validation::Fail(LoadText(r.text), window, 0);
  if (!InRange(field.value, r.lo, r.hi))
    return Validation::Fail(LoadText(r.text), window, field.controlId);
  return Validation::Ok();
}

}  // namespace

// Works as a gate: callers go on when it returns true, and on false the user has already been
// told.
bool ShowValidation(Host& host, const Validation& v) {
  if (v.ok) return true;
  host.MessageBox(v.message, LoadText(kCaptionText), MsgButtons::kOk, MsgIcon::kWarning);
  return false;
}

// Text that gives no number becomes 0, which passes wherever a range starts at 0 or zero is
// allowed.
int IntFromEditText(const std::string& text) { return ParseEditInteger(text).value_or(0); }

// Only the first "%d" is replaced; a text without one is returned unchanged.
std::string TextWithNumber(int id, int value) {
  std::string text = LoadText(id);
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

void NumberField::Set(int v) {
  value = v;
  text = std::to_string(v);
}

// False means only that the box is empty. Text that is not a number still returns true with value
// 0, leaving the verdict to the range check.
bool NumberField::Take() {
  value = IntFromEditText(text);
  return !text.empty();
}

// --- panel ---

void PanelValues::SetPorts(std::vector<std::string> names, const std::string& adapterPort) {
  // The new list must be in place first, since the initial selection is a position in it.
  ports = std::move(names);
  portSelection = InitialPortSelection(ports, adapterPort);
  typedPort.clear();
}

// When no port matches, both the selection and a typed name stay as they were.
void PanelValues::SelectPortByPrefix(const std::string& name) {
  const int found = FirstPortWithPrefix(ports, name);
  if (found < 0) return;
  portSelection = found;
  typedPort.clear();
}

// A typed port name beats the list selection; with neither, the port name becomes empty. The
// result speaks only for the device ID box, so a missing port is not reported here.
bool PanelValues::Take() {
  const bool selected = portSelection >= 0 && portSelection < static_cast<int>(ports.size());
  if (!typedPort.empty()) {
    portName = PortFromName(typedPort);
  } else {
    portName = selected ? ports[static_cast<std::size_t>(portSelection)] : std::string();
  }
  const bool hasText = deviceIdText.Take();
  deviceId = deviceIdText.value;
  return hasText;
}

Validation PanelValues::Validate() {
  // Take must run first, because it sets the deviceId that the range test reads.
  if (!Take() || !InRange(deviceId, 0, 254))
    return Validation::Fail(LoadText(227), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

Validation PanelValues::ValidateForSave() {
  // The result is dropped on purpose of the range test alone: an empty ID box that converts to 0
  // is accepted here, while Validate refuses it.
  Take();
  if (!InRange(deviceId, 0, 254)) return Validation::Fail(LoadText(227), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

std::optional<std::string> PanelValues::FileDeviceIdQuestion() const {
  if (!fileDeviceId) return std::nullopt;
  // The panel holds only the low byte of the file's ID: 300 is shown as 44, and -1 as 255.
  const int shown = *fileDeviceId & 0xFF;
  // Once the user has typed another ID, the panel no longer says what the file said.
  if (deviceIdText.text != std::to_string(shown)) return std::nullopt;
  std::string text = LoadText(265);
  // Each round fills the first "%d" still left, so the order of the numbers matters: for 300 the
  // text receives 300, 44 and 44. A text with fewer places ends the loop early.
  for (const int v : {*fileDeviceId, shown, shown}) {
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(v));
  }
  return text;
}

// --- pages ---

Validation IdPageValues::Validate() {
  // The temporary rule list lives until the end of this statement, so the reference to its first
  // rule stays valid during the check.
  return CheckSingleBox(SetupWindow::kId, newId, IdRules(*this).front());
}

// Both groups are taken whichever button was pressed, so validating one also refreshes the
// integers of the other without checking them.
void Iso15693PageValues::TakeAll() {
  inventoryTimeout.Take();
  generalTimeout.Take();
  eofWait.Take();
}

Validation Iso15693PageValues::ValidateInventory() {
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
  static constexpr int kMinimum[10] = {7513, 3763, 1888, 950, 482, 247, 130, 91, 52, 33};
  // A position outside 0 to 9 gets 52, the same minimum as position 8, so the table is never read
  // out of bounds.
  return InRange(panelBaud, 0, 9) ? kMinimum[panelBaud] : 52;
}

std::string HostPageValues::TimeoutTooltip(int panelBaud) {
  return TextWithNumber(212, TimeoutMinimum(panelBaud));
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

// A combo box's selection: a position of its list of `count` entries.
static Validation CheckListValue(SetupWindow window, int value, int count, int text, int focusId) {
  // With a count of 2, positions 0 and 1 pass; a negative position, as for a box without a
  // selection, fails.
  if (InRange(value, 0, count - 1)) return Validation::Ok();
  return Validation::Fail(LoadText(text), window, focusId);
}

Validation RfPageValues::ValidateRxInput() const {
  // Both boxes share text 260, so the focus id is what tells them apart.
  Validation v = CheckListValue(SetupWindow::kRf, dynamicSwitching, 2, 260, setup_ctl::kRfDynamic);
  return v.ok ? CheckListValue(SetupWindow::kRf, inputPath, 2, 260, setup_ctl::kRfInputPath) : v;
}

Validation RfPageValues::ValidateProtocol() const {
  return CheckListValue(SetupWindow::kRf, protocol, kProtocolListCount, 261,
                        setup_ctl::kRfProtocol);
}

Validation EtcPageValues::ValidateRssi() const {
  return CheckListValue(SetupWindow::kEtc, rssiSelection, 2, 262, setup_ctl::kEtcRssi);
}

Validation EtcPageValues::ValidateLed() {
  return CheckSingleBox(SetupWindow::kEtc, ledHoldTime, LedRules(*this).front());
}

// Runs every page check even after a failure, so all number boxes are taken. The order of the list
// decides which failure ValidatePages reports. A negative deviceBaud means the panel's own
// selection is used.
std::vector<Validation> SetupValues::PageValidations(int deviceBaud) {
  const int baud = deviceBaud >= 0 ? deviceBaud : panel.baud;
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

// When the panel fails, the pages are not taken and keep their earlier integers. Saving depends on
// this call, because the file is written from the integers, not the texts.
Validation SetupValues::ValidateAll() {
  Validation v = panel.ValidateForSave();
  return v.ok ? ValidatePages() : v;
}

// Takes no texts and checks nothing. The panel's device ID and the combo boxes are not listed, as
// they have no BoxRule.
std::vector<NumberRange> SetupValues::NumberRanges(int deviceBaud) const {
  const int baud = deviceBaud >= 0 ? deviceBaud : panel.baud;
  std::vector<NumberRange> ranges;
  for (const std::vector<BoxRule>& group :
       {IdRules(id), InventoryRules(iso15693), GeneralRules(iso15693), Iso2Rules(iso2),
        ResponseSendingRules(host), CommandReceivingRules(host, baud), LedRules(etc)})
    for (const BoxRule& r : group) ranges.push_back({r.field, r.lo, r.hi, r.zeroAllowed});
  return ranges;
}
