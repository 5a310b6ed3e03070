#pragma once

// Controls of the initial-setting program as the engine names them towards its View.
//
// The eight pages and the current-settings panel reuse control numbers of the dialog layouts
// (1012 is a button on five pages, 1065 is both the firmware button of the main dialog and the
// search button of the panel), so every control outside the main dialog is addressed with its
// window folded in: (window + 1) * 10000 + the layout number. Main-dialog controls keep their
// plain numbers.

enum class SetupWindow {
  kLineSettings = 0,  // CComInit, tab 0
  kId = 1,            // CIdInit
  kRf = 2,            // CRfInit
  kIso15693 = 3,      // CIso15693
  kIso2 = 4,          // CIso2
  kHost = 5,          // CHostInit
  kEtc = 6,           // CEtcInit
  kShip = 7,          // CShip
  kPanel = 8,         // CComAll
  kMain = 9,          // CvelsetDlg
};

constexpr int ControlOf(SetupWindow window, int layoutId) {
  return window == SetupWindow::kMain ? layoutId
                                      : (static_cast<int>(window) + 1) * 10000 + layoutId;
}
constexpr SetupWindow WindowOfControl(int control) {
  return control < 10000 ? SetupWindow::kMain : static_cast<SetupWindow>(control / 10000 - 1);
}
constexpr int LayoutIdOfControl(int control) { return control % 10000; }

namespace setup_ids {
// Main dialog.
inline constexpr int kFirmwareButton = 1065;
inline constexpr int kFirmwareLabel = 1086;
inline constexpr int kLoadButton = 1018;
inline constexpr int kSaveButton = 1019;
// Current-settings panel (layout numbers; fold in SetupWindow::kPanel).
inline constexpr int kPanelPort = 1001;
inline constexpr int kPanelBaud = 1002;
inline constexpr int kPanelDataBits = 1003;
inline constexpr int kPanelParity = 1004;
inline constexpr int kPanelStopBits = 1005;
inline constexpr int kPanelDeviceId = 1006;
inline constexpr int kPanelLowBaud = 1064;
inline constexpr int kPanelSearchButton = 1065;
inline constexpr int kPanelStatus = 1082;
}  // namespace setup_ids
