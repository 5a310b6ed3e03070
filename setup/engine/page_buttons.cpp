#include "setup/engine/page_buttons.h"

namespace {

using W = SetupWindow;

struct Button {
  W window;
  int id;
  int request;
  Validation (*validate)(SetupValues&);  // nullptr: posts at once
};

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

constexpr Button kButtons[] = {
    {W::kMain, 1065, 2, nullptr},
    {W::kPanel, 1065, 1, nullptr},
    {W::kLineSettings, 1012, 14, nullptr},
    {W::kId, 1012, 13, ValidateId},
    {W::kRf, 1033, 17, ValidateRxInput},
    {W::kRf, 1035, 6, nullptr},
    {W::kRf, 1039, 18, ValidateProtocol},
    {W::kRf, 1040, 7, nullptr},
    {W::kIso15693, 1038, 20, ValidateInventory},
    {W::kIso15693, 1043, 9, nullptr},
    {W::kIso15693, 1045, 21, ValidateGeneral},
    {W::kIso15693, 1046, 10, nullptr},
    {W::kIso2, 1012, 22, ValidateIso2},
    {W::kIso2, 1078, 11, nullptr},
    {W::kHost, 1028, 15, ValidateResponse},
    {W::kHost, 1027, 4, nullptr},
    {W::kHost, 1035, 16, ValidateReceiving},
    {W::kHost, 1036, 5, nullptr},
    {W::kEtc, 1069, 19, ValidateLed},
    {W::kEtc, 1070, 8, nullptr},
    {W::kEtc, 1074, 23, ValidateRssi},
    {W::kEtc, 1075, 12, nullptr},
    {W::kShip, 1012, 24, nullptr},
};

const Button* Find(W window, int id) {
  for (const Button& b : kButtons)
    if (b.window == window && b.id == id) return &b;
  return nullptr;
}

}  // namespace

int RequestOfButton(SetupWindow window, int layoutId) {
  const Button* b = Find(window, layoutId);
  return b ? b->request : 0;
}

ButtonPress PressButton(SetupWindow window, int layoutId, SetupValues& values, Host& host,
                        const std::function<void(int)>& post) {
  ButtonPress press;
  const Button* b = Find(window, layoutId);
  if (b == nullptr) return press;
  press.request = b->request;
  if (b->validate) {
    press.validation = b->validate(values);
    if (!ShowValidation(host, press.validation)) return press;
  }
  press.posted = true;
  if (post) post(b->request);
  return press;
}
