#pragma once

// Control ids of the monitoring program's main window, as in its dialog layout.
namespace ctl {

inline constexpr int kExit = 2;
inline constexpr int kCountBox = 1005;
inline constexpr int kSave = 1033;
inline constexpr int kSettings = 1057;
inline constexpr int kStart = 1058;
inline constexpr int kStop = 1059;
// Ours, beside the settings button: opens the chart window.
inline constexpr int kChart = 1200;

inline constexpr int kUid = 1055;
inline constexpr int kRxInput = 1060;
inline constexpr int kVersion = 1083;
inline constexpr int kDeviceId = 1084;
inline constexpr int kElapsed = 1085;
inline constexpr int kEndlessLabel = 1087;
// The notice of a failed automatic report of the endless mode (ours; not in the dialog template).
inline constexpr int kReportNotice = 1090;

// Per command, indexed inventory, write, read.
inline constexpr int kTime[3] = {1040, 1042, 1041};
inline constexpr int kTimeAverage[3] = {1071, 1073, 1072};
inline constexpr int kTimeDeviation[3] = {1074, 1076, 1075};
inline constexpr int kTimeDeviation3[3] = {1077, 1079, 1078};
inline constexpr int kRssi[3] = {1036, 1038, 1037};
inline constexpr int kRssiAverage[3] = {1061, 1063, 1062};
inline constexpr int kRssiDeviation[3] = {1068, 1070, 1069};
inline constexpr int kCounts[3] = {1052, 1054, 1053};
inline constexpr int kRatio[3] = {1044, 1046, 1045};

}  // namespace ctl

// Images of the image buttons (normal, pressed, disabled).
namespace img {
inline constexpr int kStart[3] = {154, 156, 155};
inline constexpr int kResume[3] = {157, 158, 157};
inline constexpr int kDone[3] = {170, 171, 170};
inline constexpr int kStop[3] = {163, 165, 164};
inline constexpr int kReset[3] = {159, 160, 159};
inline constexpr int kChart[3] = {300, 301, 302};  // ours, drawn like the settings button's
}  // namespace img

// Window timers of the main window.
inline constexpr int kResponseTimer = 1;
inline constexpr int kWaitTimer = 2;
inline constexpr int kElapsedTimer = 3;
inline constexpr unsigned kElapsedPeriodMs = 30;
// Ours: while a lost port is awaited, the look for it again.
inline constexpr int kReconnectTimer = 4;
inline constexpr unsigned kReconnectPollMs = 500;

// String table numbers of the monitoring program.
namespace str {
inline constexpr int kCaption = 131;
inline constexpr int kTitle = 149;
inline constexpr int kCannotOpen = 150;
inline constexpr int kBadTestCount = 152;
inline constexpr int kCsvFilter = 156;
inline constexpr int kRxIn1 = 157;
inline constexpr int kParityNone = 180;
inline constexpr int kRx1 = 183;
inline constexpr int kProtocolName0 = 185;
inline constexpr int kSingle = 193;
inline constexpr int kLow = 195;
inline constexpr int kOffMixed = 197;
inline constexpr int kStdSingle = 199;
inline constexpr int kOff = 202;
inline constexpr int kSaveQuestion = 204;
inline constexpr int kNoPort = 316;
inline constexpr int kBadIniFormat = 318;
inline constexpr int kCommFailure = 319;
inline constexpr int kEndlessMode = 327;
inline constexpr int kNotSettingsFile = 330;
inline constexpr int kReportNotWritten = 331;
inline constexpr int kReportKept = 332;
inline constexpr int kPortLost = 333;  // after the port name
// The run's journal (ours): the offer to make the report of a run left behind, a journal that
// cannot be read, and the notice of one that cannot be written (before its path).
inline constexpr int kRecoverQuestion = 334;
inline constexpr int kJournalUnreadable = 335;
inline constexpr int kJournalNotWritten = 336;
// A settings file with choices outside their lists, not loaded (ours).
inline constexpr int kValuesNotListed = 341;
// The HTML report and the chart window (ours).
inline constexpr int kHtmlFilter = 350;
inline constexpr int kChartTitle = 351;
inline constexpr int kChartTime = 352;
inline constexpr int kChartHistogram = 353;
inline constexpr int kChartCycles = 354;
inline constexpr int kChartCount = 355;
inline constexpr int kChartAverage = 356;
}  // namespace str
