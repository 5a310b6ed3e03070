/*
 * Turns a click, named by window and layout id, into an exchange request by looking it up in one
 * constant table. PressButton runs the validation of the row it finds, if there is one, and then
 * hands the request number to the caller's callback; a failed validation ends the press after its
 * message box. The validations work on the shared SetupValues, so that object must hold the texts
 * and selections as they stand at the click. ForEachDeviceButton and RequestOfButton read the same
 * table.
 */
#include "setup/engine/page_buttons.h"

#include "setup/engine/setting_rows.h"

namespace {

using W = SetupWindow;

// The key is the pair of window and id, because kWriteButton is used by several windows and does
// not identify a button alone.
struct Button {
  W window;
  int id;
  int request;
  Validation (*validate)(SetupValues&);  // nullptr: posts at once
};

// These wrappers give validations of different classes one signature, so that the table can hold
// plain function pointers. The values are passed non-const because most validations first move the
// edit texts into their integers.
Validation ValidateId(SetupValues& v) { return v.id.Validate(); }
Validation ValidateInventory(SetupValues& v) { return v.iso15693.ValidateInventory(); }
Validation ValidateGeneral(SetupValues& v) { return v.iso15693.ValidateGeneral(); }
Validation ValidateIso2(SetupValues& v) { return v.iso2.Validate(); }
Validation ValidateResponse(SetupValues& v) { return v.host.ValidateResponseSending(); }
// The minimum of the two time-outs follows the panel's baud selection at the moment of the click.
Validation ValidateReceiving(SetupValues& v) {
  return v.host.ValidateCommandReceiving(v.panel.baud);
}
Validation ValidateLed(SetupValues& v) { return v.etc.ValidateLed(); }
// A combo box that holds no selection (a loaded value outside its list was refused) sends nothing.
Validation ValidateRxInput(SetupValues& v) { return v.rf.ValidateRxInput(); }
Validation ValidateProtocol(SetupValues& v) { return v.rf.ValidateProtocol(); }
Validation ValidateRssi(SetupValues& v) { return v.etc.ValidateRssi(); }

using namespace setup_ctl;

// None of the read buttons has a validation, since a page's contents need not be valid to be
// replaced. ForEachDeviceButton visits the rows in this order.
constexpr Button kButtons[] = {
    {W::kMain, setup_ids::kFirmwareButton, setup_request::kFirmware, nullptr},
    {W::kPanel, setup_ids::kPanelSearchButton, setup_request::kAutoSearch, nullptr},
    {W::kLineSettings, kWriteButton, setup_request::kLineChange, nullptr},
    {W::kId, kWriteButton, setup_request::kIdChange, ValidateId},
    {W::kRf, kRfRxWriteButton, setup_request::kRxInputWrite, ValidateRxInput},
    {W::kRf, kRfRxReadButton, setup_request::kRxInputRead, nullptr},
    {W::kRf, kRfProtocolWriteButton, setup_request::kProtocolWrite, ValidateProtocol},
    {W::kRf, kRfProtocolReadButton, setup_request::kProtocolRead, nullptr},
    {W::kIso15693, kIsoInventoryWriteButton, setup_request::kInventoryWrite, ValidateInventory},
    {W::kIso15693, kIsoInventoryReadButton, setup_request::kInventoryRead, nullptr},
    {W::kIso15693, kIsoGeneralWriteButton, setup_request::kGeneralWrite, ValidateGeneral},
    {W::kIso15693, kIsoGeneralReadButton, setup_request::kGeneralRead, nullptr},
    {W::kIso2, kWriteButton, setup_request::kRfPowerWrite, ValidateIso2},
    {W::kIso2, kIso2ReadButton, setup_request::kRfPowerRead, nullptr},
    {W::kHost, kHostResponseWriteButton, setup_request::kHostResponseWrite, ValidateResponse},
    {W::kHost, kHostResponseReadButton, setup_request::kHostResponseRead, nullptr},
    {W::kHost, kHostReceivingWriteButton, setup_request::kHostReceivingWrite, ValidateReceiving},
    {W::kHost, kHostReceivingReadButton, setup_request::kHostReceivingRead, nullptr},
    {W::kEtc, kEtcLedWriteButton, setup_request::kLedWrite, ValidateLed},
    {W::kEtc, kEtcLedReadButton, setup_request::kLedRead, nullptr},
    {W::kEtc, kEtcRssiWriteButton, setup_request::kRssiWrite, ValidateRssi},
    {W::kEtc, kEtcRssiReadButton, setup_request::kRssiRead, nullptr},
    {W::kShip, kWriteButton, setup_request::kFactoryReset, nullptr},
};

// The result points into the constant table, so it stays valid; nullptr means that the pair has no
// row.
const Button* Find(W window, int id) {
  for (const Button& b : kButtons)
    if (b.window == window && b.id == id) return &b;
  return nullptr;
}

}  // namespace

void ForEachDeviceButton(const std::function<void(SetupWindow window, int layoutId)>& f) {
  for (const Button& b : kButtons) {
    // The panel's search button stays enabled: it stops a search, or starts one.
    if (b.window == W::kPanel) continue;
    f(b.window, b.id);
  }
}

int RequestOfButton(SetupWindow window, int layoutId) {
  const Button* b = Find(window, layoutId);
  return b ? b->request : 0;
}

ButtonPress PressButton(SetupWindow window, int layoutId, SetupValues& values, Host& host,
                        const std::function<void(int)>& post) {
  ButtonPress press;
  const Button* b = Find(window, layoutId);
  // An unknown button leaves the defaults: request 0, not posted, validation Ok.
  if (b == nullptr) return press;
  // Set before the validation, so that a refused press still tells which button it was.
  press.request = b->request;
  if (b->validate) {
    press.validation = b->validate(values);
    if (!ShowValidation(host, press.validation)) return press;
  }
  // An empty `post` is accepted: the press then counts as posted without a call.
  press.posted = true;
  if (post) post(b->request);
  return press;
}
