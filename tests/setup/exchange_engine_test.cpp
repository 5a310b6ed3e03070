/*
 * Drives the exchange engine through its read, write, line change, ID change, factory reset and
 * firmware requests, against a modelled device under virtual time. An exchange checks the panel's
 * ID and port, opens or reopens the link if the panel's line differs, empties its labels, then
 * sends one frame per step and goes on only after a matching answer. An error status, an unusable
 * answer or silence ends it with a message. Tests edit the values or install a reply override
 * before the request, then let the loop run and compare frames, labels, messages and outcomes. The
 * rig's panel starts at ID 0 and 115,200.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/recording_view.h"
#include "protocol/line_lists.h"
#include "setup/engine/init_settings_file.h"
#include "setup_rig.h"
#include "sim/response_frame.h"

namespace {

using W = SetupWindow;

// --- setting chains: frames byte for byte, values shown, result text ---

struct ChainCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  int request;
  // Runs on the rig's values before the request; null leaves the starting values as they are.
  std::function<void(SetupValues&)> edit;
  std::vector<ExpectedFrame> frames;
  // Label numbers repeat between windows, for example 1037 in kHost and in kRf, so a number means
  // something only together with this window.
  W window;
  std::vector<std::pair<int, std::string>> labels;  // label -> text after the exchange
};

// A read sends 0xA8 with the setting number; the write of the same group has a request number 11
// higher and sends 0xA9 with the number and the new value. Values go low byte first in a width
// fixed by the setting. The last label of each row takes the result, OK(RD) or OK(WR).
const ChainCase kChains[] = {
    {"HostResponseRead",
     4,
     nullptr,
     {{0, 0xA8, {0}}, {0, 0xA8, {1}}, {0, 0xA8, {2}}},
     W::kHost,
     {{1030, "0"}, {1031, "0"}, {1032, "0"}, {1029, "OK(RD)"}}},
    {"HostResponseWrite",
     15,
     [](SetupValues& v) {
       // 6250 is 0x186A and travels as 0x6A, 0x18.
       v.host.waitTime.Set(6250);
       v.host.dummyBytes.Set(32);
       // 2500 is 0x09C4; this setting is three bytes wide, so a zero byte follows 0xC4, 0x09.
       v.host.idleTime.Set(2500);
     },
     {{0, 0xA9, {0, 0x6A, 0x18}}, {0, 0xA9, {1, 32}}, {0, 0xA9, {2, 0xC4, 0x09, 0x00}}},
     W::kHost,
     {{1030, "6250"}, {1031, "32"}, {1032, "2500"}, {1029, "OK(WR)"}}},
    {"HostReceivingWrite",
     16,
     [](SetupValues& v) {
       v.host.flashBytes.Set(3);
       // 0xFFFFFE, one below the largest three-byte number, so all three bytes of the frame carry
       // part of the value.
       v.host.mainUnitTimeout.Set(16777214);
       v.host.lineFeedTimeout.Set(52);
     },
     {{0, 0xA9, {3, 3}}, {0, 0xA9, {4, 0xFE, 0xFF, 0xFF}}, {0, 0xA9, {5, 52, 0, 0}}},
     W::kHost,
     {{1038, "3"}, {1039, "16777214"}, {1040, "52"}, {1037, "OK(WR)"}}},
    {"HostReceivingRead",
     5,
     nullptr,
     {{0, 0xA8, {3}}, {0, 0xA8, {4}}, {0, 0xA8, {5}}},
     W::kHost,
     {{1038, "0"}, {1039, "0"}, {1040, "0"}, {1037, "OK(RD)"}}},
    {"RxInputRead",
     6,
     nullptr,
     {{0, 0xA8, {18}}},
     W::kRf,
     {{1044, "ON"}, {1037, "RX_IN1"}, {1036, "OK(RD)"}}},
    {"RxInputWrite",
     17,
     [](SetupValues& v) {
       // The two fields share setting 18 and go out in one frame, the switching first and the
       // input path second. Path 1 is shown as RX_IN2 because the positions count from 0.
       v.rf.dynamicSwitching = 0;
       v.rf.inputPath = 1;
     },
     {{0, 0xA9, {18, 0, 1}}},
     W::kRf,
     {{1044, "OFF"}, {1037, "RX_IN2"}, {1036, "OK(WR)"}}},
    {"ProtocolRead",
     7,
     nullptr,
     {{0, 0xA8, {17}}},
     W::kRf,
     {{1042, "ISO15693, high, single 1/4"}, {1041, "OK(RD)"}}},
    {"ProtocolWriteIdle",
     18,
     [](SetupValues& v) { v.rf.protocol = 0; },
     {{0, 0xA9, {17, 0, 0}}},
     W::kRf,
     {{1042, "IDLE"}, {1041, "OK(WR)"}}},
    {"ProtocolWrite14443",
     18,
     [](SetupValues& v) { v.rf.protocol = 9; },
     {{0, 0xA9, {17, 2, 0}}},
     W::kRf,
     {{1042, "ISO14443A, 106kbps"}, {1041, "OK(WR)"}}},
    {"ProtocolWriteHighSingle4",
     18,
     nullptr,
     {{0, 0xA9, {17, 1, 2}}},
     W::kRf,
     {{1042, "ISO15693, high, single 1/4"}, {1041, "OK(WR)"}}},
    {"LedRead", 8, nullptr, {{0, 0xA8, {28}}}, W::kEtc, {{1072, "250"}, {1071, "OK(RD)"}}},
    {"LedWrite",
     19,
     [](SetupValues& v) { v.etc.ledHoldTime.Set(65534); },
     {{0, 0xA9, {28, 0xFE, 0xFF}}},
     W::kEtc,
     {{1072, "65534"}, {1071, "OK(WR)"}}},
    {"InventoryRead", 9, nullptr, {{0, 0xA8, {32}}}, W::kIso15693, {{1044, "3"}, {1073, "OK(RD)"}}},
    {"InventoryWrite",
     20,
     [](SetupValues& v) { v.iso15693.inventoryTimeout.Set(20); },
     {{0, 0xA9, {32, 20}}},
     W::kIso15693,
     {{1044, "20"}, {1073, "OK(WR)"}}},
    {"GeneralRead",
     10,
     nullptr,
     {{0, 0xA8, {33}}, {0, 0xA8, {34}}},
     W::kIso15693,
     {{1047, "7"}, {1048, "7"}, {1075, "OK(RD)"}}},
    {"GeneralWrite",
     21,
     [](SetupValues& v) {
       // The two time-outs of this group are single bytes, so no zero byte follows them in the
       // frames.
       v.iso15693.generalTimeout.Set(1);
       v.iso15693.eofWait.Set(12);
     },
     {{0, 0xA9, {33, 1}}, {0, 0xA9, {34, 12}}},
     W::kIso15693,
     {{1047, "1"}, {1048, "12"}, {1075, "OK(WR)"}}},
    {"RfPowerRead",
     11,
     nullptr,
     {{0, 0xA8, {48}}, {0, 0xA8, {49}}},
     W::kIso2,
     {{1079, "1"}, {1080, "1"}, {1013, "OK(RD)"}}},
    {"RfPowerWrite",
     22,
     [](SetupValues& v) {
       // Both values of this group are two bytes wide: 100 goes out as 100, 0.
       v.iso2.rfOffTime.Set(100);
       v.iso2.rfOnWait.Set(0);
     },
     {{0, 0xA9, {48, 100, 0}}, {0, 0xA9, {49, 0, 0}}},
     W::kIso2,
     {{1079, "100"}, {1080, "0"}, {1013, "OK(WR)"}}},
    {"RssiRead", 12, nullptr, {{0, 0xA8, {24}}}, W::kEtc, {{1077, "Selected"}, {1076, "OK(RD)"}}},
    {"RssiWrite",
     23,
     [](SetupValues& v) { v.etc.rssiSelection = 1; },
     {{0, 0xA9, {24, 1}}},
     W::kEtc,
     {{1077, "Maximum"}, {1076, "OK(WR)"}}},
};

class ChainTable : public ::testing::TestWithParam<ChainCase> {};

// Each row gets a rig of its own, so one row's writes cannot reach the next. Comparing the whole
// list of frames also catches extra, missing or reordered ones, and the list of ends must hold
// exactly one entry.
TEST_P(ChainTable, FramesValuesAndResult) {
  const ChainCase& c = GetParam();
  SetupRig rig;
  if (c.edit) c.edit(rig.values);
  ASSERT_TRUE(rig.Run(c.request));
  EXPECT_EQ(rig.link.sentFrames, Frames(c.frames));
  for (const auto& [label, text] : c.labels) EXPECT_EQ(rig.Label(c.window, label), text) << label;
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(rig.ends,
            (std::vector<std::pair<int, ExchangeOutcome>>{{c.request, ExchangeOutcome::kOk}}));
}

// Without the name function the cases would be listed by index only.
INSTANTIATE_TEST_SUITE_P(Exchanges, ChainTable, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

// The first exchange fills the labels, so that the second has something to empty. The checks come
// before the loop runs again, which shows that the emptying happens inside Request and not when an
// answer arrives.
TEST(Exchange, EmptiesTheGroupLabelsAndPaintsEveryChange) {
  SetupRig rig;
  ASSERT_TRUE(rig.Run(10));
  rig.view.SetText(ControlOf(W::kIso15693, 1075), "stale");
  rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");
  };
  // Taken after the first exchange, so only the paints of the second one can raise the count.
  const int paints = rig.host.paintPumps;
  rig.engine.Request(10);
  EXPECT_EQ(rig.Label(W::kIso15693, 1075), "");
  EXPECT_EQ(rig.Label(W::kIso15693, 1047), "");
  EXPECT_EQ(rig.Label(W::kIso15693, 1048), "");
  EXPECT_GT(rig.host.paintPumps, paints);
  // Lets the unanswered exchange run out before the rig goes away.
  rig.Settle();
}

// Values are shown step by step: what the first answer brought stays visible, while the later
// labels and the result label remain empty. The third frame is not sent, yet the link stays open
// for another try.
TEST(Exchange, HostReadThatDiesAtItsSecondFrame) {
  SetupRig rig;
  // Picks out the read of setting 1 alone; the other frames get the device model's own reply.
  rig.device.replyOverride = [](uint8_t, uint8_t cmd, const std::vector<uint8_t>& q) {
    return cmd == 0xA8 && q == std::vector<uint8_t>{1} ? std::optional<std::string>("")
                                                       : std::nullopt;
  };
  rig.Run(4);
  EXPECT_EQ(rig.Label(W::kHost, 1030), "0");
  EXPECT_EQ(rig.Label(W::kHost, 1031), "");
  EXPECT_EQ(rig.Label(W::kHost, 1032), "");
  EXPECT_EQ(rig.Label(W::kHost, 1029), "");
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(211)});
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].caption, "Corvane R/W Initial Setting Software");
  EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kNoAnswer);
  EXPECT_EQ(rig.link.sentFrames.size(), 2u);
  EXPECT_TRUE(rig.link.IsOpen());
}

TEST(Exchange, MainUnitTimeoutRejectedWithStatus12) {
  SetupRig rig;
  rig.device.replyOverride = [](uint8_t id, uint8_t cmd, const std::vector<uint8_t>& q) {
    // Only the second of the three writes is refused. Setting 3 has been accepted before it, so
    // its label keeps its value.
    if (cmd == 0xA9 && !q.empty() && q[0] == 4)
      return std::optional<std::string>(EncodeResponse(id, cmd, 12, {4, 0, 0, 0}));
    return std::optional<std::string>();
  };
  rig.values.host.mainUnitTimeout.Set(500);
  rig.Run(16);
  // The message is built from three lines: the group that was written, the setting that failed and
  // the meaning of the status.
  EXPECT_EQ(rig.Messages(),
            std::vector<std::string>{"コマンド受信データ変更エラー\n本体タイムアウト\n("
                                     "システム設定更新:EEPROM書き込みでエラー)"});
  EXPECT_EQ(rig.Label(W::kHost, 1038), "0");
  EXPECT_EQ(rig.Label(W::kHost, 1039), "");
  EXPECT_EQ(rig.Label(W::kHost, 1037), "");
  EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kDeviceError);
  EXPECT_EQ(rig.engine.LastStatus(), 12);
}

// Setting writes such as 15 and 16 name the group and the setting, while the other requests here
// start with the general line. Several codes share one meaning, 13 with 224 and 15 with 255, and a
// code without a text, such as 16 or 200, leaves the last line out.
TEST(Exchange, ErrorMessages) {
  struct Case {
    int request;
    uint8_t setting;
    uint8_t status;
    std::string text;
  } cases[] = {
      {15, 0, 3, "レスポンス送出データ変更エラー\n待ち時間\n(コマンド引数パラメータ異常)"},
      {15, 2, 1, "レスポンス送出データ変更エラー\nアイドル時間\n(コマンド引数フォーマット異常)"},
      {16, 5, 15, "コマンド受信データ変更エラー\n改行タイムアウト\n(未定義コマンド)"},
      {9, 32, 13, "応答コードエラー\n(致命的なエラー)"},
      {9, 32, 224, "応答コードエラー\n(致命的なエラー)"},
      {9, 32, 255, "応答コードエラー\n(未定義コマンド)"},
      {24, 0, 16, "応答コードエラー"},
      {16, 3, 200, "コマンド受信データ変更エラー\nフラッシュバイト"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExchangeEngine::ErrorMessage(c.request, c.setting, c.status), c.text);
}

// The first half lets the device add its notice to a write and a read of the RF group, and both
// end as OK. The second half sends the same status to request 9, which must show a message and
// leave the value 3 undisplayed.
TEST(Exchange, Status225CountsAsSuccessOnlyForTheRfExchanges) {
  SetupRig rig;
  rig.device.rfSettingNotice = true;
  rig.values.rf.protocol = 5;
  ASSERT_TRUE(rig.Run(18));
  EXPECT_EQ(rig.Label(W::kRf, 1042), "ISO15693, low, double 1/4");
  EXPECT_EQ(rig.Label(W::kRf, 1041), "OK(WR)");
  ASSERT_TRUE(rig.Run(6));
  EXPECT_EQ(rig.Label(W::kRf, 1036), "OK(RD)");
  EXPECT_TRUE(rig.host.messages.empty());

  // Echoes the setting number so that the answer matches its step and the status alone decides the
  // outcome.
  rig.device.replyOverride = [](uint8_t id, uint8_t cmd, const std::vector<uint8_t>& q) {
    return std::optional<std::string>(EncodeResponse(id, cmd, 225, {q[0], 3}));
  };
  rig.Run(9);
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(156)});
  EXPECT_EQ(rig.Label(W::kIso15693, 1044), "");
}

// An answer must repeat the setting or step it belongs to. Request 9 asks for setting 32 and is
// told about 33; request 24 sends step 0 and gets step 1 back. Both are passed over, so the
// exchange times out after its single frame.
TEST(Exchange, ReplyWithAnotherSettingNumberOrStepIsNotProcessed) {
  for (int request : {9, 24}) {
    SetupRig rig;
    rig.device.replyOverride = [](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
      if (cmd == 0xA8) return std::optional<std::string>(EncodeResponse(id, cmd, 0, {33, 9}));
      return std::optional<std::string>(EncodeResponse(id, cmd, 0, {1}));  // step 1 for step 0
    };
    rig.Run(request);
    EXPECT_FALSE(rig.engine.Busy());
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(211)}) << request;
    EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kNoAnswer);
    EXPECT_EQ(rig.link.sentFrames.size(), 1u);
    EXPECT_EQ(rig.Label(W::kIso15693, 1044), "");
    EXPECT_EQ(rig.Label(W::kShip, 1013), "");
  }
}

// A successful answer too short for the bytes its step takes: nothing is made up for the missing
// ones (no write to a device ID 0 that nobody reported, no panel change), and the exchange ends
// through its time-out.
TEST(Exchange, AnswersTooShortForTheirStepAreNotProcessed) {
  struct Case {
    int request;
    uint8_t command;
    std::vector<uint8_t> data;
    // Tells at which step the short answer came: 1 if it was the first, 2 if a complete first
    // answer had already led to the second frame.
    std::size_t framesSent;
    // The firmware request reports a time-out with a text of its own, so its row overrides this
    // default.
    int message = 211;
  };
  // One byte short for every reader the engine uses.
  const Case cases[] = {
      {13, 0xE0, {3}, 1},               // no echo bytes for the 0xE1
      {13, 0xE0, {3, 0x11}, 1},         // one of the two echo bytes
      {13, 0xE1, {}, 2},                // the ID change's answer without the ID now stored
      {14, 0xE8, {16, 1, 0, 0}, 1},     // no echo bytes for the 0xE9
      {14, 0xE8, {16, 1, 0, 0, 7}, 1},  // one of the two echo bytes
      {14, 0xE9, {16, 1}, 2},           // two of the four codes
      {14, 0xE9, {16, 1, 0}, 2},        // three of the four codes
      {4, 0xA8, {0, 5}, 1},             // one of the two value bytes of setting 0
      {11, 0xA8, {48}, 1},              // no value byte at all
      {7, 0xA8, {17, 1}, 1},            // the protocol's mode without its variant
      {6, 0xA8, {18, 1}, 1},            // the dynamic switching without the input path
      {9, 0xA8, {}, 1},                 // not even the echo
      {2, 0xFF, {}, 1, 194},            // the firmware answer without d0
      {24, 0xFC, {}, 1},                // the factory reset's first answer without its step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SetupRig rig;
    // The new ID 5 and baud position 4 differ from the panel's 0 and 8, so a change taken over too
    // early would show in the checks below.
    rig.values.id.newId.Set(5);
    rig.values.lineSettings.baud = 4;
    const Case* tc = &c;
    rig.device.replyOverride = [tc](uint8_t id, uint8_t cmd,
                                    const std::vector<uint8_t>&) -> std::optional<std::string> {
      if (cmd != tc->command) return std::nullopt;
      // The broadcast 0xE0 is answered under 255, the ID it was sent to, so that the length is the
      // only thing wrong with the answer.
      return EncodeResponse(cmd == 0xE0 ? 255 : id, cmd, 0, tc->data);
    };
    rig.Run(c.request);
    EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kNoAnswer);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(c.message)});
    EXPECT_EQ(rig.link.sentFrames.size(), c.framesSent);
    // Checked for every row, whichever request it ran: a half-read answer must not reach the
    // firmware text, the panel or the labels.
    EXPECT_EQ(rig.engine.FirmwareText(), "");
    EXPECT_EQ(rig.values.panel.deviceId, 0);
    EXPECT_EQ(rig.values.panel.baud, 8);
    EXPECT_EQ(rig.Label(W::kHost, 1030), "");
    EXPECT_EQ(rig.Label(W::kIso2, 1079), "");
    EXPECT_EQ(rig.Label(W::kLineSettings, 1014), "");
  }
}

TEST(Exchange, AnswersFromAnotherDeviceOrCommandAreIgnored) {
  SetupRig rig;
  // Sends three answers in one go: a wrong device ID with value 4, a wrong command with 5 and the
  // right pair with 6. The first two must be skipped without ending the wait.
  rig.device.replyOverride = [](uint8_t, uint8_t cmd, const std::vector<uint8_t>& q) {
    return std::optional<std::string>(EncodeResponse(9, cmd, 0, {q[0], 4}) +
                                      EncodeResponse(0, 0xA9, 0, {q[0], 5}) +
                                      EncodeResponse(0, cmd, 0, {q[0], 6}));
  };
  ASSERT_TRUE(rig.Run(9));
  EXPECT_EQ(rig.Label(W::kIso15693, 1044), "6");
}

// The refused calls must not disturb the running exchange, which is why the frame list is compared
// afterwards. The panel's button stays enabled because the search it starts may interrupt an
// exchange.
TEST(Exchange, OverlappingRequestsAreRefusedWhileBusy) {
  SetupRig rig;
  ASSERT_TRUE(rig.engine.Request(4));
  EXPECT_TRUE(rig.engine.Busy());
  for (auto [w, id] : {std::pair{W::kMain, 1065},
                       {W::kHost, 1027},
                       {W::kShip, 1012},
                       {W::kIso2, 1078},
                       {W::kEtc, 1075},
                       {W::kLineSettings, 1012}})
    EXPECT_FALSE(rig.view.Enabled(ControlOf(w, id))) << id;
  EXPECT_TRUE(rig.view.Enabled(ControlOf(W::kPanel, 1065)));
  EXPECT_FALSE(rig.engine.Request(9));
  EXPECT_FALSE(rig.engine.Request(24));
  EXPECT_FALSE(rig.engine.FirmwareCheck());
  rig.Settle();
  EXPECT_EQ(rig.link.sentFrames, Frames({{0, 0xA8, {0}}, {0, 0xA8, {1}}, {0, 0xA8, {2}}}));
  EXPECT_TRUE(rig.view.Enabled(ControlOf(W::kHost, 1027)));
  EXPECT_TRUE(rig.view.Enabled(ControlOf(W::kMain, 1065)));
  EXPECT_EQ(rig.view.Text(ControlOf(W::kPanel, 1065)), "実行");
  // The engine is idle here, so this refusal is due to the request number and not to a running
  // exchange.
  EXPECT_FALSE(rig.engine.Request(3));
}

TEST(Exchange, LineChangeTo9600AndTheReopenThatFollows) {
  SetupRig rig;
  // Positions in the lists, in the order baud, data bits, parity, stop bits; baud position 4 goes
  // out as the device code 16.
  rig.values.lineSettings = {4, 1, 0, 0};
  ASSERT_TRUE(rig.Run(14));
  ASSERT_EQ(rig.link.sentFrames.size(), 2u);
  EXPECT_EQ(rig.link.sentFrames[0], EncodeRequest(0, 0xE8, {}));
  ASSERT_FALSE(rig.link.receivedLines.empty());
  const auto& e8 = rig.link.receivedLines[0].bytes;
  // The data of an answer starts at byte 7. Four line codes fill bytes 7 to 10, so the two echo
  // bytes that 0xE9 must send back are bytes 11 and 12.
  ASSERT_GE(e8.size(), 13u);
  EXPECT_EQ(rig.link.sentFrames[1], EncodeRequest(0, 0xE9, {16, 1, 0, 0, e8[11], e8[12]}));
  EXPECT_EQ(rig.Label(W::kLineSettings, 1014), "9,600");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1015), "8");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1016), "none");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1017), "1");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1013), "OK");
  // The panel takes over the new line once the device has confirmed it; the open link is adjusted
  // only when the next exchange compares the two.
  EXPECT_EQ(rig.values.panel.baud, 4);
  EXPECT_EQ(BaudText(rig.values.panel.baud), "9,600");

  ASSERT_TRUE(rig.Run(9));
  EXPECT_EQ(rig.link.openedPorts.size(), 2u);
  EXPECT_EQ(rig.link.closeCount, 1);
  EXPECT_EQ(rig.link.HostLine().baud, 9600u);
  EXPECT_EQ(rig.engine.OpenLine().baud, 9600);
  EXPECT_EQ(rig.Label(W::kIso15693, 1073), "OK(RD)");

  // Unchanged panel: the link is used as it is.
  ASSERT_TRUE(rig.Run(9));
  EXPECT_EQ(rig.link.openedPorts.size(), 2u);
}

// Uses a format in which data bits, parity and stop bits all differ from 8N1, so that swapped
// codes would be noticed. Stop bit position 1 stands for two stop bits, as the device's own line
// shows at the end.
TEST(Exchange, LineChangeCarriesTheCodesAndTheEchoBytes) {
  SetupRig rig;
  rig.values.lineSettings = {4, 0, 2, 1};  // 9,600, 7 bits, even, two stop bits
  ASSERT_TRUE(rig.Run(14));
  ASSERT_EQ(rig.link.sentFrames.size(), 2u);
  ASSERT_FALSE(rig.link.receivedLines.empty());
  const auto& e8 = rig.link.receivedLines[0].bytes;
  ASSERT_GE(e8.size(), 13u);
  EXPECT_EQ(rig.link.sentFrames[1], EncodeRequest(0, 0xE9, {16, 0, 2, 1, e8[11], e8[12]}));
  EXPECT_EQ(rig.Label(W::kLineSettings, 1015), "7");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1016), "even");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1017), "2");
  EXPECT_EQ(rig.device.Line(), (LineSettings{9600, 7, 2, 2}));
}

TEST(Exchange, FactoryResetInThreeStepsPutsTheFactoryLineIntoThePanel) {
  DeviceConfig config;
  config.deviceId = 3;
  config.line.baud = 16;  // 9,600
  SetupRig rig(config);
  // The panel has to match the device's ID 3 and 9,600 line, or the first write would get no
  // answer.
  rig.PanelAt(4, 1, 0, 0, 3);
  // Moves setting 28 away from its factory value of 250, so that the check after the reset proves
  // something.
  rig.values.etc.ledHoldTime.Set(1000);
  ASSERT_TRUE(rig.Run(19));
  ASSERT_TRUE(rig.Run(24));
  ASSERT_EQ(rig.link.sentFrames.size(), 4u);
  ASSERT_GE(rig.link.receivedLines.size(), 2u);
  // Entry 0 is the answer to the LED write, so the reset's first answer is entry 1. Its byte 7
  // repeats the step, and bytes 8 to 11 are the four bytes that step 1 has to return.
  const auto& step0 = rig.link.receivedLines[1].bytes;
  ASSERT_GE(step0.size(), 12u);
  EXPECT_EQ(rig.link.sentFrames[1], EncodeRequest(3, 0xFC, {0}));
  EXPECT_EQ(rig.link.sentFrames[2],
            EncodeRequest(3, 0xFC, {1, step0[8], step0[9], step0[10], step0[11]}));
  EXPECT_EQ(rig.link.sentFrames[3], EncodeRequest(3, 0xFC, {255}));
  EXPECT_EQ(rig.Label(W::kShip, 1013), "OK");
  EXPECT_EQ(rig.values.panel.deviceIdText.text, "0");
  // The reset brings the device back to ID 0 and 115,200. The panel must follow, or the next
  // exchange would call a device that no longer listens there.
  EXPECT_EQ(rig.values.panel.baud, 8);
  EXPECT_EQ(rig.values.panel.dataBits, 1);
  EXPECT_EQ(rig.values.panel.parity, 0);
  EXPECT_EQ(rig.values.panel.stopBits, 0);
  EXPECT_EQ(rig.device.Setting(28), 250u);
  // The next exchange finds the device at its factory line settings.
  ASSERT_TRUE(rig.Run(8));
  EXPECT_EQ(rig.Label(W::kEtc, 1072), "250");
}

TEST(Exchange, FactoryResetWaitsTenTimesTheTimeoutForItsLastStep) {
  SetupRig rig;
  // Steps 0 and 1 are answered normally; only the last one, 255, is left waiting.
  rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>& q) {
    return q == std::vector<uint8_t>{255} ? std::optional<std::string>("") : std::nullopt;
  };
  rig.engine.Request(24);
  rig.loop.RunUntil([&] { return rig.link.sentFrames.size() == 3; }, 10'000'000);
  const uint64_t sent = rig.loop.NowUs();
  // Stops 1 ms before the limit, while the wait must still be running; the 2 ms after it cross the
  // limit.
  rig.loop.RunFor(1299'000);  // 10 x 130 ms at 115,200 bit/s
  EXPECT_TRUE(rig.engine.Busy());
  rig.loop.RunFor(2'000);
  EXPECT_FALSE(rig.engine.Busy());
  EXPECT_GE(rig.loop.NowUs() - sent, 1300'000u);
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(211)});
}

// The panel's ID need not match the device: 0xE0 goes to 255 and the answer names the current ID,
// 3, to which 0xE1 is then sent. In that answer byte 7 is the ID and bytes 8 and 9 are echoed
// behind the new ID. The panel is updated once, after the device has confirmed.
TEST(Exchange, IdChangeTo5ThroughTheBroadcastRead) {
  DeviceConfig config;
  config.deviceId = 3;
  SetupRig rig(config);
  rig.values.id.newId.Set(5);
  int panelChanges = 0;
  rig.engine.onPanelChanged = [&] { ++panelChanges; };
  ASSERT_TRUE(rig.Run(13));
  ASSERT_EQ(rig.link.sentFrames.size(), 2u);
  EXPECT_EQ(rig.link.sentFrames[0], EncodeRequest(255, 0xE0, {}));
  ASSERT_FALSE(rig.link.receivedLines.empty());
  const auto& e0 = rig.link.receivedLines[0].bytes;
  ASSERT_GE(e0.size(), 10u);
  EXPECT_EQ(rig.link.sentFrames[1], EncodeRequest(3, 0xE1, {5, e0[8], e0[9]}));
  EXPECT_EQ(rig.values.panel.deviceId, 5);
  EXPECT_EQ(rig.values.panel.deviceIdText.text, "5");
  EXPECT_EQ(panelChanges, 1);
  EXPECT_EQ(rig.Label(W::kId, 1022), "5");
  EXPECT_EQ(rig.Label(W::kId, 1013), "OK");
  EXPECT_EQ(rig.device.DeviceId(), 5);
}

// Unlike the setting groups, whose result label stays empty on an error, the ID change writes NG
// as well as opening the message.
TEST(Exchange, IdChangeRejectedShowsNg) {
  SetupRig rig;
  rig.device.faults.forcedStatus[0xE1] = 0x0A;
  rig.Run(13);
  EXPECT_EQ(rig.Label(W::kId, 1013), "NG");
  EXPECT_EQ(rig.Messages(),
            std::vector<std::string>{"応答コードエラー\n(システム設定更新:マジック番号が不一致)"});
}

// Each of these requests fails before an exchange exists, so Request returns false, no frame is
// sent and no end is reported.
TEST(Exchange, LinkCheckFailures) {
  {
    SetupRig rig;
    // 255 is the broadcast address used by 0xE0, so it cannot name a single device.
    rig.values.panel.deviceIdText.text = "255";
    EXPECT_FALSE(rig.Run(9));
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(227)});
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].icon, MsgIcon::kWarning);
    EXPECT_TRUE(rig.link.sentFrames.empty());
  }
  {
    SetupRig rig;
    rig.values.panel.SetPorts({}, "");
    EXPECT_FALSE(rig.Run(9));
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(228)});
  }
  {
    SetupRig rig;
    rig.link.failingPorts.insert("COM3");
    rig.link.failingPortReason = "The system cannot find the file specified.";
    EXPECT_FALSE(rig.Run(9));
    EXPECT_EQ(rig.Messages(),
              std::vector<std::string>{
                  "COM3がオープンできません\nThe system cannot find the file specified."});
    // The engine pauses 300 ms twice while opening the port before it gives up and shows the
    // reason the link supplied.
    EXPECT_EQ(rig.host.sleeps, (std::vector<uint32_t>{300, 300}));
    EXPECT_FALSE(rig.engine.Busy());
    EXPECT_TRUE(rig.ends.empty());
  }
}

TEST(Exchange, TraceIsSwitchedOnWhenTheLinkOpens) {
  SetupRig rig;
  // The link is still closed here; the engine keeps the choice and hands it over when the exchange
  // opens the port.
  rig.engine.SetTrace(1, "/tmp/trace");
  ASSERT_TRUE(rig.Run(9));
  EXPECT_TRUE(rig.link.traceEnabled);
  EXPECT_EQ(rig.link.traceFolder, "/tmp/trace");
}

TEST(Exchange, FirmwareCheckAndItsTimeout) {
  SetupRig rig;
  rig.view.SetText(1086, "old");
  ASSERT_TRUE(rig.engine.FirmwareCheck());
  EXPECT_EQ(rig.view.Text(1086), "");
  rig.Settle();
  EXPECT_EQ(rig.view.Text(1086), "CVRW-1.05");
  EXPECT_EQ(rig.link.sentFrames, Frames({{0, 0xFF, {0}}}));

  // Changes only the ID, so the open link is still right and the silence comes from there being no
  // device 9.
  rig.PanelAt(8, 1, 0, 0, 9);
  ASSERT_TRUE(rig.engine.FirmwareCheck());
  rig.Settle();
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(194)});
  EXPECT_EQ(rig.view.Text(1086), "");
}

// The answer comes 500 ms late, after the wait has ended. The link still records it, which proves
// that it did arrive, but no label changes and no second end is reported.
TEST(Exchange, AnswerArrivingAfterTheTimeoutIsNotProcessed) {
  SetupRig rig;
  rig.device.faults.latePercent = 100;
  rig.device.faults.lateMs = 500;
  rig.Run(9);
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(211)});
  rig.loop.RunFor(2'000'000);
  EXPECT_EQ(rig.link.receivedLines.size(), 1u);
  EXPECT_EQ(rig.Label(W::kIso15693, 1044), "");
  EXPECT_EQ(rig.Label(W::kIso15693, 1073), "");
  EXPECT_EQ(rig.ends.size(), 1u);
}

// A notification the link handed over before the engine closed the link (here: the reopen for
// another line) is dropped; it is not taken as the answer to the next exchange.
TEST(Exchange, ANotificationQueuedBeforeACloseIsDropped) {
  // Built by hand instead of with SetupRig, because the test must decide itself when the tasks the
  // engine posts are run. The engine is declared after the objects it refers to and is therefore
  // destroyed before them.
  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device, 300};
  VirtualHost host{loop};
  RecordingView view;
  SetupValues values;
  values.panel.SetPorts({"COM3"}, "");
  std::vector<std::function<void()>> held;  // the owner's queue, run by hand
  ExchangeEngine engine{host, view, link, values,
                        [&](std::function<void()> task) { held.push_back(std::move(task)); }};
  host.onTimer = [&](int id) { engine.OnTimer(id); };

  ASSERT_TRUE(engine.FirmwareCheck());
  loop.RunUntil([&] { return !held.empty(); }, 10'000'000);   // the answer is queued ...
  // The queued answer has not been run, so for the engine the time-out passes without one.
  loop.RunUntil([&] { return !engine.Busy(); }, 10'000'000);  // ... and the wait runs out
  ASSERT_FALSE(held.empty());
  values.panel.baud = 4;  // 9,600: the link is closed and opened again
  ASSERT_TRUE(engine.FirmwareCheck());
  EXPECT_EQ(link.closeCount, 1);
  // Runs the old notification while the second check waits for the same kind of answer; its
  // content would fit, so only the close in between tells them apart.
  for (auto& t : held) t();
  EXPECT_TRUE(engine.Busy());  // still waiting: the old answer was not taken
  EXPECT_EQ(engine.FirmwareText(), "");
  EXPECT_EQ(view.Text(setup_ids::kFirmwareLabel), "");
}

}  // namespace

// A file's [BASE] ID of 300 shows as 44 in the panel; a write there asks first, a read does not,
// and an ID the user typed afterwards is not asked about.
TEST(Exchange, AWriteToTheLowBitsOfAFileIdAsksFirst) {
  DeviceConfig config;
  config.deviceId = 44;
  SetupRig rig(config);
  ASSERT_TRUE(ReadInitSettings(ProfileDocument::Parse("[BASE]\nINIT_VER=125\nID=300\n[COM]\n"
                                                      "NAME=COM3\n"),
                               rig.values));
  EXPECT_EQ(rig.values.panel.deviceIdText.text, "44");

  EXPECT_TRUE(rig.Run(setup_request::kLedRead));  // a read goes without a question
  EXPECT_TRUE(rig.host.messages.empty());

  rig.link.sentFrames.clear();
  // Answers are queued before the run, since the message is asked for inside the request. With No
  // the request returns false and nothing is sent.
  rig.host.answers.push_back(MsgResult::kNo);
  EXPECT_FALSE(rig.Run(setup_request::kLedWrite));
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(rig.host.messages[0].icon, MsgIcon::kWarning);
  // The question must name both numbers, the one in the file and the one that would be written to.
  EXPECT_NE(rig.host.messages[0].text.find("300"), std::string::npos);
  EXPECT_NE(rig.host.messages[0].text.find("44"), std::string::npos);
  EXPECT_TRUE(rig.link.sentFrames.empty());

  // The factory reset changes the device too, so it asks just like a setting write.
  rig.host.answers.push_back(MsgResult::kYes);
  EXPECT_TRUE(rig.Run(setup_request::kFactoryReset));
  EXPECT_EQ(rig.host.messages.size(), 2u);
  EXPECT_FALSE(rig.link.sentFrames.empty());
  EXPECT_TRUE(rig.Run(setup_request::kLedWrite));  // asked once
  EXPECT_EQ(rig.host.messages.size(), 2u);

  // A typed ID is the user's own.
  ASSERT_TRUE(
      ReadInitSettings(ProfileDocument::Parse("[BASE]\nINIT_VER=125\nID=300\n"), rig.values));
  // The text now differs from what the file left behind, which turns it into the user's choice.
  // The device itself answers at 0 since the factory reset above.
  rig.values.panel.deviceIdText.text = "0";
  EXPECT_TRUE(rig.Run(setup_request::kLedWrite));
  EXPECT_EQ(rig.host.messages.size(), 2u);
}
