#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "setup/engine/control_ids.h"

class Host;

// The values of the current-settings panel and of the eight setting pages, with their defaults
// and validations. The Qt pages bind their widgets to these; the exchange engine, the
// initial-settings file and tagprep-cli read and write them. Nothing here shows a window.

// The outcome of a validation: the message to show (caption text 138, warning icon) and the
// control that takes the keyboard focus (a layout number of `window`, 0 when the focus stays).
struct Validation {
  bool ok = true;
  std::string message;
  SetupWindow window = SetupWindow::kMain;
  int focusId = 0;

  static Validation Ok() { return {}; }
  static Validation Fail(std::string message, SetupWindow window, int focusId) {
    return {false, std::move(message), window, focusId};
  }
};

// Shows a failed validation's message box; true when the validation passed.
bool ShowValidation(Host& host, const Validation& v);

// The integer of an edit box's text: leading blanks are skipped, an optional sign is taken, then
// decimal digits up to the first other character; no digits gives 0. Values beyond the int range
// saturate instead of wrapping, so an overlong text can never pass a range check.
int IntFromEditText(const std::string& text);

// Text `id` of the string table with its first "%d" replaced by `value`.
std::string TextWithNumber(int id, int value);

// A digits-only edit box (CEditEx): its text and the integer moved out of it.
struct NumberField {
  int controlId = 0;
  int maxLength = 0;  // characters the box accepts; 0 = no limit
  std::string text;
  int value = 0;

  NumberField(int id, int maxLen, int def) : controlId(id), maxLength(maxLen) { Set(def); }

  // Moving a value to the control: the integer and its decimal text.
  void Set(int v);
  // Moving the value from the control. False when the text is empty (the value is then 0).
  bool Take();
  bool Empty() const { return text.empty(); }

  // Typing: only the digits 0 to 9 and backspace reach the box, and no more than maxLength
  // characters. (Pasted text is not filtered; the validations catch it.)
  static bool IsTypable(char c) { return (c >= '0' && c <= '9') || c == '\b'; }
  bool AcceptsTyped(char c) const {
    if (!IsTypable(c)) return false;
    return c == '\b' || maxLength == 0 || static_cast<int>(text.size()) < maxLength;
  }
};

// CComAll: port, device ID and line settings of every exchange, and the low-baud search flag.
struct PanelValues {
  std::vector<std::string> ports;  // entries of combo box 1001
  int portSelection = -1;          // -1: nothing selected
  // A name typed into the box that is none of its entries; empty while the box shows an entry.
  std::string typedPort;
  std::string portName;  // the port the box names, once moved from the controls
  int baud = 8;          // list positions
  int dataBits = 1;
  int parity = 0;
  int stopBits = 0;
  int deviceId = 0;
  NumberField deviceIdText{setup_ids::kPanelDeviceId, 3, 0};
  // The [BASE] ID of the file the device ID was loaded from, when it lay outside 0 to 254: the
  // panel shows its low 8 bits, which address another device than the file says.
  std::optional<int> fileDeviceId;
  bool lowBaud = false;

  // Fills the port list and selects the adapter's entry (exact match), else entry 0.
  void SetPorts(std::vector<std::string> names, const std::string& adapterPort);
  // Selects the first entry whose text begins with `name`, ignoring case; keeps the selection
  // (and a name typed in) when none does.
  void SelectPortByPrefix(const std::string& name);
  // Data exchange from the controls: the port name from the typed name (PortFromName) or else
  // the selection, the device-ID text parsed.
  // False when the device-ID text is empty.
  bool Take();
  // Data exchange to the controls: the device-ID text shows the device ID.
  void Show() { deviceIdText.Set(deviceId); }
  // The check before an exchange: text 227 for an empty or out-of-range device ID.
  Validation Validate();
  // The check before saving the file, where an empty device-ID text counts as 0.
  Validation ValidateForSave();
  // The question to ask before a write (text 265) while the device ID is still the low 8 bits of
  // an out-of-range file ID; nothing otherwise.
  std::optional<std::string> FileDeviceIdQuestion() const;
};

// CComInit: the line settings to change the device to (list positions). No validation.
struct LineSettingsPageValues {
  int baud = 8;
  int dataBits = 1;
  int parity = 0;
  int stopBits = 0;
};

// CIdInit.
struct IdPageValues {
  NumberField newId{setup_ctl::kIdNewId, 3, 0};
  Validation Validate();  // button 1012
};

// CRfInit. A combo box without a selection holds -1; its write is refused with a message, so no
// code outside the lists ever reaches the device.
struct RfPageValues {
  int dynamicSwitching = 1;             // 0 OFF, 1 ON
  int inputPath = 0;                    // 0 RX_IN1, 1 RX_IN2
  int protocol = 3;                     // protocol list position 0 to 9
  Validation ValidateRxInput() const;   // button 1033
  Validation ValidateProtocol() const;  // button 1039
};

// CIso15693.
struct Iso15693PageValues {
  NumberField inventoryTimeout{setup_ctl::kIsoInventory, 2, 3};
  NumberField generalTimeout{setup_ctl::kIsoGeneral, 2, 7};
  NumberField eofWait{setup_ctl::kIsoEofWait, 2, 7};
  void TakeAll();
  Validation ValidateInventory();  // button 1038
  Validation ValidateGeneral();    // button 1045
};

// CIso2.
struct Iso2PageValues {
  NumberField rfOffTime{setup_ctl::kIso2RfOff, 0, 1};
  NumberField rfOnWait{setup_ctl::kIso2RfOn, 0, 1};
  Validation Validate();  // button 1012
};

// CHostInit.
struct HostPageValues {
  NumberField waitTime{setup_ctl::kHostWait, 4, 0};
  NumberField dummyBytes{setup_ctl::kHostDummy, 2, 0};
  NumberField idleTime{setup_ctl::kHostIdle, 4, 0};
  NumberField flashBytes{setup_ctl::kHostFlash, 2, 0};
  NumberField mainUnitTimeout{setup_ctl::kHostMainTimeout, 8, 0};
  NumberField lineFeedTimeout{setup_ctl::kHostLineFeedTimeout, 8, 0};

  // Smallest non-zero main-unit and line-feed time-out (× 8 µs) at a baud position of the panel;
  // 52 for a position outside the list.
  static int TimeoutMinimum(int panelBaud);
  // Tooltip of 1033 and 1034 (text 212).
  static std::string TimeoutTooltip(int panelBaud);

  void TakeAll();
  Validation ValidateResponseSending();                // button 1028
  Validation ValidateCommandReceiving(int panelBaud);  // button 1035
};

// CEtcInit.
struct EtcPageValues {
  NumberField ledHoldTime{setup_ctl::kEtcLed, 5, 250};
  int rssiSelection = 0;            // 0 Selected, 1 Maximum
  Validation ValidateLed();         // button 1069
  Validation ValidateRssi() const;  // button 1074
};

// A number box's accepted values, as its page's validation checks them.
struct NumberRange {
  const NumberField* field;
  int lo;
  int hi;
  bool zeroAllowed;  // 0 as well (the function switched off)

  bool Accepts(int v) const { return (v >= lo && v <= hi) || (zeroAllowed && v == 0); }
};

// Everything the panel and the pages hold.
struct SetupValues {
  PanelValues panel;
  LineSettingsPageValues lineSettings;
  IdPageValues id;
  RfPageValues rf;
  Iso15693PageValues iso15693;
  Iso2PageValues iso2;
  HostPageValues host;
  EtcPageValues etc;

  // The validations of the panel and of every page in page order, as the file save runs them;
  // the first failure is returned.
  Validation ValidateAll();
  // The same for the pages alone (what a batch write checks before it writes). The host page's
  // time-outs are checked against the baud position `deviceBaud` (the panel's when -1): the line
  // the device has once the write is done.
  Validation ValidatePages(int deviceBaud = -1);
  // Every page validation in that order, passed or not (a batch tool reports all failures).
  std::vector<Validation> PageValidations(int deviceBaud = -1);
  // Every number box of the pages with its range, in page order (the host page's time-outs at
  // `deviceBaud` as above), so that a batch tool can name each value out of range.
  std::vector<NumberRange> NumberRanges(int deviceBaud = -1) const;
};
