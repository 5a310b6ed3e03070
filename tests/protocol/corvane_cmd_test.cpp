/*
 * Checks the command-line tool from its arguments to its printed result without opening a port.
 * ParseCmdArgs turns words into a request or an error, CmdTimeoutMs picks the wait for that
 * request, and the output functions turn frames, traces and status codes into lines and exit
 * codes. The status texts come from an installed language table that outlives the call, so the
 * test that uses them installs the language it expects first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cli/corvane-cmd/cmd_options.h"
#include "cli/corvane-cmd/cmd_output.h"
#include "protocol/commands.h"
#include "resources/string_tables.h"
#include "response_builder.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

TEST(CmdArgs, DefaultsAndHexBytes) {
  // The first word that belongs to no option is the command and the later ones are data. Digits
  // may be in either case, with or without 0x.
  const CmdParse parse = ParseCmdArgs({"--port", "/dev/pts/3", "ff", "0x00"});
  ASSERT_EQ(parse.kind, CmdParse::Kind::kRun) << parse.error;
  const CmdRequest& r = parse.request;
  EXPECT_EQ(r.port, "/dev/pts/3");
  EXPECT_EQ(r.line, LineSettings{});  // 115200 8 none 1
  EXPECT_EQ(r.deviceId, 0);
  EXPECT_FALSE(r.timeoutMs.has_value());
  EXPECT_EQ(r.command, 0xFF);
  EXPECT_EQ(r.data, (Bytes{0x00}));
  EXPECT_EQ(CmdTimeoutMs(r), 130u);
}

TEST(CmdArgs, EveryOption) {
  // Options may stand on both sides of the command: --trace comes after E0 and its value is not
  // taken as data.
  const CmdParse parse =
      ParseCmdArgs({"--baud", "9600", "--data", "7", "--parity", "even", "--stop", "2", "--id",
                    "255", "--timeout", "2000", "--port", "COM3", "E0", "--trace", "logs"});
  ASSERT_EQ(parse.kind, CmdParse::Kind::kRun) << parse.error;
  const CmdRequest& r = parse.request;
  EXPECT_EQ(r.line, (LineSettings{9600, 7, 2, 2}));  // two stop bits as the serial API's code 2
  EXPECT_EQ(r.deviceId, 255);
  EXPECT_EQ(r.timeoutMs, 2000u);
  EXPECT_EQ(r.traceFolder, "logs");
  EXPECT_EQ(r.command, 0xE0);
  EXPECT_TRUE(r.data.empty());
  // The given timeout replaces the one derived from the line, which would be 230 ms at 9600 bit/s.
  EXPECT_EQ(CmdTimeoutMs(r), 2000u);
}

TEST(CmdArgs, LongHexTokensAreRunsOfBytes) {
  const CmdParse parse = ParseCmdArgs({"--port", "p", "21", "02", "0x20", "0a", "0102A0ff"});
  ASSERT_EQ(parse.kind, CmdParse::Kind::kRun) << parse.error;
  EXPECT_EQ(parse.request.command, 0x21);
  // The four short words give one byte each for the command and the first three data bytes; the
  // eight digits of the last word split into 01 02 A0 FF.
  EXPECT_EQ(parse.request.data, (Bytes{0x02, 0x20, 0x0A, 0x01, 0x02, 0xA0, 0xFF}));
}

TEST(CmdArgs, DefaultTimeoutFollowsTheBaudRateAndTheFactoryReset) {
  const struct {
    Args args;
    uint32_t ms;
  } cases[] = {
      {{"--port", "p", "--baud", "600", "F1"}, 3430},
      {{"--port", "p", "--baud", "230400", "F1"}, 130},
      {{"--port", "p", "--baud", "12345", "F1"}, 130},
      {{"--port", "p", "--baud", "9600", "FC", "FF"}, 2300},
      {{"--port", "p", "--baud", "9600", "FC", "00"}, 230},
  };
  // The wait depends on the data as well as the command: at 9600 bit/s, FC with FF waits 2300 ms,
  // while FC with 00 keeps the usual 230 ms.
  for (const auto& c : cases) {
    const CmdParse parse = ParseCmdArgs(c.args);
    ASSERT_EQ(parse.kind, CmdParse::Kind::kRun) << parse.error;
    EXPECT_EQ(CmdTimeoutMs(parse.request), c.ms) << c.args[3];
  }
}

TEST(CmdArgs, UsageErrors) {
  const Args bad[] = {
      {},
      {"FF"},           // no port
      {"--port", "p"},  // no command
      {"--port"},       // option without value
      {"--port", "p", "--baud", "fast", "FF"},
      {"--port", "p", "--baud", "0", "FF"},
      {"--port", "p", "--data", "9", "FF"},
      {"--port", "p", "--parity", "mark", "FF"},
      {"--port", "p", "--stop", "1.5", "FF"},
      {"--port", "p", "--id", "256", "FF"},
      {"--port", "p", "--id", "-1", "FF"},
      {"--port", "p", "--timeout", "0", "FF"},
      {"--port", "p", "--speed", "9600", "FF"},
      {"--port", "p", "FFF"},  // command code of more than one byte
      {"--port", "p", "G1"},
      {"--port", "p", "FF", "123"},  // odd number of digits
      {"--port", "p", "FF", "0x"},
  };
  for (const Args& args : bad) {
    const CmdParse parse = ParseCmdArgs(args);
    EXPECT_EQ(parse.kind, CmdParse::Kind::kError) << ::testing::PrintToString(args);
    EXPECT_FALSE(parse.error.empty());
  }
  // Help wins even though no command is given, which would otherwise be an error.
  EXPECT_EQ(ParseCmdArgs({"--port", "p", "--help"}).kind, CmdParse::Kind::kHelp);
}

TEST(CmdOutput, SentAndReceivedLines) {
  EXPECT_EQ(SentLine(":01FEE1F10000F100$\r\n"), "S :01FEE1F10000F100$");
  // Received text is printed as it came, lower case included, whereas ReencodedLine builds
  // upper-case text from the bytes.
  EXPECT_EQ(ReceivedLine("[01fe1e]"), "R [01fe1e]");
  EXPECT_EQ(ReencodedLine(Bytes{0x01, 0xFE, 0x1E, 0xF1, 0x03, 0x00, 0x00, 0x02, 0x01, 0xF7, 0x00}),
            "[01FE1EF10300000201F700]");
}

TEST(CmdOutput, ReceivedLinesOfATrace) {
  // Covers what the filter has to cope with: sent lines with one or two colons, a received line
  // that cannot be decoded, a negative number in front, and a last line without a line break.
  // Received lines are kept in order and unchanged, without their number and R mark.
  const std::string trace =
      "0:S:01FEE1F10000F100$\r\n"
      "12:R:[01fe1ef10300000201f700]\r\n"
      "3:S::01FEE1DD0000DD00$\r\n"
      "40:R:[garbage]\r\n"
      "-5:R:[01FE1EDD050000A400A482AC02]";
  EXPECT_EQ(ReceivedTraceLines(trace),
            (Lines{"[01fe1ef10300000201f700]", "[garbage]", "[01FE1EDD050000A400A482AC02]"}));
  EXPECT_TRUE(ReceivedTraceLines("").empty());
}

TEST(CmdOutput, StatusTextsAndExitCodes) {
  InstallSetupTexts(TextLanguage::kJapanese);
  EXPECT_EQ(StatusText(0x00), "status 0x00 (success)");
  // The table stores this text with a line break in front, as the rows below show; StatusText puts
  // it on the same line after the code.
  EXPECT_EQ(StatusText(0x0F), "status 0x0F (未定義コマンド)");
  EXPECT_EQ(StatusText(0xE0), "status 0xE0 (致命的なエラー)");
  EXPECT_EQ(StatusText(0x42), "status 0x42");
  // The reason texts come from the setting program's table; no other status has one.
  const struct {
    uint8_t code;
    const char* text;
  } cases[] = {
      {0x00, ""},
      {0x01, "\n(コマンド引数フォーマット異常)"},
      {0x02, "\n(コマンド引数パラメータ長異常)"},
      {0x03, "\n(コマンド引数パラメータ異常)"},
      {0x04, "\n(FIFOサイズエラー)"},
      {0x05, "\n(実行失敗)"},
      {0x06, "\n(実行中止)"},
      {0x07, "\n(GetSystemInfo取得失敗)"},
      {0x08, "\n(GetSystemInfoデータ異常)"},
      {0x09, "\n(仕様外エラー)"},
      {0x0A, "\n(システム設定更新:マジック番号が不一致)"},
      {0x0B, "\n(システム設定更新:デバイスIDが不正)"},
      {0x0C, "\n(システム設定更新:EEPROM書き込みでエラー)"},
      {0x0D, "\n(致命的なエラー)"},
      {0x0E, "\n(プロトコル不一致)"},
      {0x0F, "\n(未定義コマンド)"},
      {0xE0, "\n(致命的なエラー)"},
      {0xFF, "\n(未定義コマンド)"},
  };
  for (const auto& c : cases) {
    // Id 0 means that the status has no text, so it must not be passed to LoadText.
    const int id = ResultCodeTextId(c.code);
    EXPECT_EQ(id != 0 ? LoadText(id) : std::string(), c.text) << int{c.code};
  }
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and never end the loop.
  // Status 0 counts as not listed, since its row has an empty text; "success" is therefore not
  // from this table.
  for (int status = 0; status <= 0xFF; ++status) {
    const bool listed = std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) {
      return c.code == status && c.text[0] != '\0';
    });
    EXPECT_EQ(ResultCodeTextId(static_cast<uint8_t>(status)) != 0, listed) << status;
  }
  InstallSetupTexts(TextLanguage::kEnglish);
  EXPECT_EQ(StatusText(0x0F), "status 0x0F (Undefined command)");
  // Puts Japanese back, because the English table would otherwise stay installed for whatever runs
  // next.
  InstallSetupTexts(TextLanguage::kJapanese);
  EXPECT_EQ(ExitCodeForAnswer(Answer(1, kCmdRssi, 0)), kExitStatusZero);
  // The exit code is stricter than IsTagCommandAccepted: 0x80 passes there but is not status zero
  // here.
  EXPECT_EQ(ExitCodeForAnswer(Answer(1, kCmdRssi, 0x80)), kExitOtherStatus);
  // Eight bytes: a frame without a status byte.
  EXPECT_EQ(ExitCodeForAnswer(Bytes{1, 0xFE, 0x1E, 0xDD, 0, 0, 0xDD, 0}), kExitBadLine);
}

TEST(CmdOutput, DescribesTheKnownCommands) {
  // The request matters when the answer names another setting: 5 was asked for and 4 came back,
  // and the text says so. Values take the width of their setting, so C4 09 00 for setting 2 is
  // 2500. An unknown baud code such as 9 is shown as 115200 next to its raw code, and the row with
  // status 225 still has its data described.
  const struct {
    uint8_t command;
    Bytes request;
    Bytes r;
    std::string meaning;
  } cases[] = {
      {kCmdFirmware, {0}, Answer(1, kCmdFirmware, 0, {0, 'V', '1', 0x07}), "firmware \"V1\\x07\""},
      {kCmdInventory,
       {0x26, 1, 0},
       Answer(1, kCmdInventory, 0, {1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x07, 0xE0}),
       "uid E007665544332211"},
      {kCmdProcessingTime,
       {},
       Answer(1, kCmdProcessingTime, 0, {0x00, 0x10}),
       "processing time 999.997 ms (4096 units)"},
      {kCmdRssi,
       {},
       Answer(1, kCmdRssi, 0, {200, 1, 150, 100}),
       "rssi 200, input RX_IN2, RSSI_M 150, RSSI_A 100"},
      {kCmdLineSettingsRead,
       {},
       Answer(1, kCmdLineSettingsRead, 0, {16, 0, 2, 1, 0xAB, 0xCD}),
       "line settings 9600 bit/s, 7 data bits, even parity, 2 stop bits (codes 10 00 02 01), "
       "echo AB CD"},
      {kCmdLineSettingsWrite,
       {},
       Answer(1, kCmdLineSettingsWrite, 0, {9, 1, 0, 0}),
       "line settings stored 115200 bit/s, 8 data bits, no parity, 1 stop bit (codes 09 01 00 "
       "00)"},
      {kCmdSettingRead,
       {24},
       Answer(1, kCmdSettingRead, 0, {24, 1}),
       "setting 24 value 1 (Maximum)"},
      {kCmdSettingWrite,
       {2, 0xC4, 0x09, 0},
       Answer(1, kCmdSettingWrite, 0, {2, 0xC4, 0x09, 0}),
       "setting 2 value 2500"},
      {kCmdSettingRead,
       {17},
       Answer(1, kCmdSettingRead, 225, {17, 2, 0}),
       "setting 17 protocol mode 2 variant 0 (ISO14443A, 106kbps)"},
      {kCmdSettingRead,
       {5},
       Answer(1, kCmdSettingRead, 0, {4, 1, 0, 0}),
       "setting 4 (the request named setting 5) value 1"},
      {kCmdIdQuery, {}, Answer(255, kCmdIdQuery, 0, {12, 0xAB, 0xCD}), "device id 12, echo AB CD"},
      {kCmdProtocolRead,
       {},
       Answer(1, kCmdProtocolRead, 0, {1, 7}),
       "protocol mode 1, number 7 (ISO15693_HIGH_DOUBLE_1_OF_256)"},
      {kCmdFactory, {0}, Answer(1, kCmdFactory, 0, {0, 0x12, 0x34}), "factory step 0, bytes 12 34"},
      {kCmdExtendedRead, {}, Answer(1, kCmdExtendedRead, 0, {0, 1, 2}), "block data 01 02"},
  };
  for (const auto& c : cases) {
    const Lines lines = DescribeAnswer(c.command, c.request, c.r);
    // Stops before lines[1] is read from a short list. It also makes sure that the last line,
    // which holds the meaning, is not the data line itself.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "data " + HexBytes(DataBytes(c.r)));
    EXPECT_EQ(lines.back(), c.meaning) << int{c.command};
  }
}

TEST(CmdOutput, ShortAnswersAreNamedNotRead) {
  const struct {
    uint8_t command;
    Bytes r;
    std::string last;
  } cases[] = {
      {kCmdInventory, Answer(1, kCmdInventory, 0, {1, 1, 2, 3}), "uid: answer too short"},
      {kCmdProcessingTime, Answer(1, kCmdProcessingTime, 0, {0x10}),
       "processing time: answer too short"},
      {kCmdRssi, Answer(1, kCmdRssi, 0, {1, 2}), "rssi: answer too short"},
      {kCmdLineSettingsRead, Answer(1, kCmdLineSettingsRead, 0, {4, 1}),
       "line settings: answer too short"},
      {kCmdSettingRead, Answer(1, kCmdSettingRead, 0, {2, 0xC4}), "setting 2: answer too short"},
      {kCmdSettingRead, Answer(1, kCmdSettingRead, 0, {99, 1}),
       "setting 99: unknown setting number"},
      {kCmdFirmware, Answer(1, kCmdFirmware, 0x0F), "data (none)"},
  };
  // A short answer keeps what could be read: setting 2 is named although its value is cut off. The
  // firmware row has no data at all and so ends with the data line, with no meaning after it.
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeAnswer(c.command, {}, c.r).back(), c.last) << int{c.command};
  }
  // Nothing to describe in a frame without a status byte.
  EXPECT_EQ(DescribeAnswer(kCmdRssi, {}, Bytes{1, 0xFE, 0x1E, 0xDD, 0, 0, 0xDD, 0}),
            (Lines{"status: answer too short"}));
  // An inventory that found no tag reports its count only.
  EXPECT_EQ(DescribeAnswer(kCmdInventory, {}, Answer(1, kCmdInventory, 0, {0})).back(),
            "uid count 0");
}

}  // namespace
