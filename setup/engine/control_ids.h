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

// Result and value labels of the pages (layout numbers; fold in the page's SetupWindow).
namespace setup_ctl {
inline constexpr int kLineBaudInput = 1008;
inline constexpr int kLineDataBitsInput = 1009;
inline constexpr int kLineParityInput = 1010;
inline constexpr int kLineStopBitsInput = 1011;
inline constexpr int kResult = 1013;  // the "状態" label of the ID, line-settings, ISO2, ship pages
inline constexpr int kLineBaud = 1014;
inline constexpr int kLineDataBits = 1015;
inline constexpr int kLineParity = 1016;
inline constexpr int kLineStopBits = 1017;
inline constexpr int kIdNewId = 1020;
inline constexpr int kIdShown = 1022;
inline constexpr int kHostWait = 1023;
inline constexpr int kHostDummy = 1024;
inline constexpr int kHostIdle = 1025;
inline constexpr int kHostFlash = 1026;
inline constexpr int kHostResponseResult = 1029;
inline constexpr int kHostWaitShown = 1030;
inline constexpr int kHostDummyShown = 1031;
inline constexpr int kHostIdleShown = 1032;
inline constexpr int kHostMainTimeout = 1033;
inline constexpr int kHostLineFeedTimeout = 1034;
inline constexpr int kRfInputPath = 1034;
inline constexpr int kRfRxResult = 1036;
inline constexpr int kRfInputPathShown = 1037;
inline constexpr int kHostReceivingResult = 1037;
inline constexpr int kHostFlashShown = 1038;
inline constexpr int kRfProtocol = 1038;
inline constexpr int kHostMainTimeoutShown = 1039;
inline constexpr int kHostLineFeedTimeoutShown = 1040;
inline constexpr int kRfProtocolResult = 1041;
inline constexpr int kRfProtocolShown = 1042;
inline constexpr int kRfDynamic = 1043;
inline constexpr int kRfDynamicShown = 1044;
inline constexpr int kIsoInventoryShown = 1044;
inline constexpr int kIsoGeneralShown = 1047;
inline constexpr int kIsoEofWaitShown = 1048;
inline constexpr int kIsoGeneral = 1049;
inline constexpr int kIsoEofWait = 1050;
inline constexpr int kIsoInventory = 1051;
inline constexpr int kEtcLed = 1068;
inline constexpr int kEtcLedResult = 1071;
inline constexpr int kEtcLedShown = 1072;
inline constexpr int kIsoInventoryResult = 1073;
inline constexpr int kIsoGeneralResult = 1075;
inline constexpr int kEtcRssiResult = 1076;
inline constexpr int kIso2RfOff = 1076;
inline constexpr int kEtcRssiShown = 1077;
inline constexpr int kIso2RfOn = 1077;
inline constexpr int kIso2RfOffShown = 1079;
inline constexpr int kIso2RfOnShown = 1080;
inline constexpr int kEtcRssi = 1081;
}  // namespace setup_ctl

// The device buttons of the pages (layout numbers; fold in the page's SetupWindow).
namespace setup_ctl {
inline constexpr int kWriteButton = 1012;  // the line-settings, ID, ISO2 and ship pages
inline constexpr int kRfRxWriteButton = 1033;
inline constexpr int kRfRxReadButton = 1035;
inline constexpr int kRfProtocolWriteButton = 1039;
inline constexpr int kRfProtocolReadButton = 1040;
inline constexpr int kIsoInventoryWriteButton = 1038;
inline constexpr int kIsoInventoryReadButton = 1043;
inline constexpr int kIsoGeneralWriteButton = 1045;
inline constexpr int kIsoGeneralReadButton = 1046;
inline constexpr int kIso2ReadButton = 1078;
inline constexpr int kHostResponseReadButton = 1027;
inline constexpr int kHostResponseWriteButton = 1028;
inline constexpr int kHostReceivingWriteButton = 1035;
inline constexpr int kHostReceivingReadButton = 1036;
inline constexpr int kEtcLedWriteButton = 1069;
inline constexpr int kEtcLedReadButton = 1070;
inline constexpr int kEtcRssiWriteButton = 1074;
inline constexpr int kEtcRssiReadButton = 1075;
}  // namespace setup_ctl
