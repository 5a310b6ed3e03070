#include "setup/engine/page_values.h"

#include <initializer_list>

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
  const NumberField& field;
  int text;
  int lo;
  int hi;
  bool zeroAllowed = false;
};

// A page's boxes in order: an empty box is reported before any value out of range, each with its
// own message and the focus on the box.
Validation CheckBoxes(SetupWindow window, std::initializer_list<BoxRule> rules) {
  const auto fail = [window](const BoxRule& r) {
    return Validation::Fail(TextWithNumber(r.text, r.lo), window, r.field.controlId);
  };
  for (const BoxRule& r : rules) {
    if (r.field.Empty()) return fail(r);
  }
  for (const BoxRule& r : rules) {
    const int v = r.field.value;
    if (!(InRange(v, r.lo, r.hi) || (r.zeroAllowed && v == 0))) return fail(r);
  }
  return Validation::Ok();
}

// A single box whose empty text names no focus target; a value out of range puts the focus on it.
Validation CheckSingleBox(SetupWindow window, NumberField& field, int text, int lo, int hi) {
  if (!field.Take()) return Validation::Fail(LoadText(text), window, 0);
  if (!InRange(field.value, lo, hi))
    return Validation::Fail(LoadText(text), window, field.controlId);
  return Validation::Ok();
}

}  // namespace

bool ShowValidation(Host& host, const Validation& v) {
  if (v.ok) return true;
  host.MessageBox(v.message, LoadText(kCaptionText), MsgButtons::kOk, MsgIcon::kWarning);
  return false;
}

int IntFromEditText(const std::string& text) { return ParseEditInteger(text).value_or(0); }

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

bool NumberField::Take() {
  value = IntFromEditText(text);
  return !text.empty();
}

// --- panel ---

void PanelValues::SetPorts(std::vector<std::string> names, const std::string& adapterPort) {
  ports = std::move(names);
  portSelection = InitialPortSelection(ports, adapterPort);
  typedPort.clear();
}

void PanelValues::SelectPortByPrefix(const std::string& name) {
  const int found = FirstPortWithPrefix(ports, name);
  if (found < 0) return;
  portSelection = found;
  typedPort.clear();
}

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
  if (!Take() || !InRange(deviceId, 0, 254))
    return Validation::Fail(LoadText(227), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

Validation PanelValues::ValidateForSave() {
  Take();
  if (!InRange(deviceId, 0, 254)) return Validation::Fail(LoadText(227), SetupWindow::kPanel, 0);
  return Validation::Ok();
}

// --- pages ---

Validation IdPageValues::Validate() { return CheckSingleBox(SetupWindow::kId, newId, 213, 0, 254); }

void Iso15693PageValues::TakeAll() {
  inventoryTimeout.Take();
  generalTimeout.Take();
  eofWait.Take();
}

Validation Iso15693PageValues::ValidateInventory() {
  TakeAll();
  return CheckBoxes(SetupWindow::kIso15693, {{inventoryTimeout, 214, 1, 20}});
}

Validation Iso15693PageValues::ValidateGeneral() {
  TakeAll();
  return CheckBoxes(SetupWindow::kIso15693, {{generalTimeout, 215, 1, 20}, {eofWait, 216, 1, 20}});
}

Validation Iso2PageValues::Validate() {
  rfOffTime.Take();
  rfOnWait.Take();
  return CheckBoxes(SetupWindow::kIso2, {{rfOffTime, 230, 0, 100}, {rfOnWait, 231, 0, 100}});
}

int HostPageValues::TimeoutMinimum(int panelBaud) {
  static constexpr int kMinimum[10] = {7513, 3763, 1888, 950, 482, 247, 130, 91, 52, 33};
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
  return CheckBoxes(SetupWindow::kHost,
                    {{waitTime, 217, 0, 6250}, {dummyBytes, 218, 0, 32}, {idleTime, 219, 0, 2500}});
}

Validation HostPageValues::ValidateCommandReceiving(int panelBaud) {
  TakeAll();
  const int m = TimeoutMinimum(panelBaud);
  return CheckBoxes(SetupWindow::kHost, {{flashBytes, 220, 0, 32},
                                         {mainUnitTimeout, 221, m, kTimeoutMaximum, true},
                                         {lineFeedTimeout, 222, m, kTimeoutMaximum, true}});
}

// A combo box's selection: a position of its list of `count` entries.
static Validation CheckListValue(SetupWindow window, int value, int count, int text, int focusId) {
  if (InRange(value, 0, count - 1)) return Validation::Ok();
  return Validation::Fail(LoadText(text), window, focusId);
}

Validation RfPageValues::ValidateRxInput() const {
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
  return CheckSingleBox(SetupWindow::kEtc, ledHoldTime, 223, 0, 65534);
}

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

Validation SetupValues::ValidateAll() {
  Validation v = panel.ValidateForSave();
  return v.ok ? ValidatePages() : v;
}
