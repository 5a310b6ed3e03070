#pragma once

// String table numbers of the setting program's messages, labels and list texts.
namespace setup_str {
// The caption of every message box.
inline constexpr int kCaption = 138;
inline constexpr int kCannotOpen = 139;  // after the port name
// The reasons of the result codes (140 to 155) are ResultCodeTextId's.
inline constexpr int kResultCodeError = 156;
// The names of settings 0 to 5 follow this one by setting number.
inline constexpr int kHostSettingName = 162;
inline constexpr int kResponseSendingError = 168;
inline constexpr int kCommandReceivingError = 169;
inline constexpr int kLoadFilter = 185;
inline constexpr int kTitle = 186;  // the main dialog's title, before the version
inline constexpr int kSearching = 190;
inline constexpr int kSearchOk = 191;
inline constexpr int kSearchNg = 192;
inline constexpr int kSearchFailed = 193;
inline constexpr int kFirmwareFailed = 194;
// The ten protocol texts, "IDLE" first, in list order.
inline constexpr int kProtocolIdle = 195;
inline constexpr int kRxIn1 = 205;  // "RX_IN1", then "RX_IN2"
inline constexpr int kNotInitFile = 207;
inline constexpr int kSaveFilter = 208;
inline constexpr int kLoaded = 209;
inline constexpr int kSaved = 210;
inline constexpr int kNoAnswer = 211;
inline constexpr int kTimeoutTip = 212;
// The range messages of the page values.
inline constexpr int kNewIdRange = 213;
inline constexpr int kInventoryRange = 214;
inline constexpr int kGeneralRange = 215;
inline constexpr int kEofWaitRange = 216;
inline constexpr int kWaitRange = 217;
inline constexpr int kDummyRange = 218;
inline constexpr int kIdleRange = 219;
inline constexpr int kFlashRange = 220;
inline constexpr int kMainTimeoutRange = 221;
inline constexpr int kLineFeedTimeoutRange = 222;
inline constexpr int kLedRange = 223;
inline constexpr int kStopped = 224;
inline constexpr int kSearchStart = 225;
inline constexpr int kSearchStop = 226;
inline constexpr int kPanelIdRange = 227;
inline constexpr int kNoPort = 228;
inline constexpr int kRfOffRange = 230;
inline constexpr int kRfOnRange = 231;
inline constexpr int kOff = 232;       // "OFF", then "ON"
inline constexpr int kSelected = 234;  // "Selected", then "Maximum"
inline constexpr int kStartupNotInitFile = 237;
inline constexpr int kNotSaved = 238;
inline constexpr int kRxInputNotListed = 260;
inline constexpr int kProtocolNotListed = 261;
inline constexpr int kRssiNotListed = 262;
inline constexpr int kValuesNotListed = 263;
inline constexpr int kCannotRead = 264;
inline constexpr int kFileDeviceIdQuestion = 265;
}  // namespace setup_str
