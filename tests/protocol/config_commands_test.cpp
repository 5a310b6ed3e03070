/*
 * Checks the commands that read and change a device's stored configuration: setting values, the
 * protocol list, line-setting codes, the device id and the factory sequence. The code lookups are
 * tried in both directions and with values outside their tables, where they fall back to a
 * default. The exchanges follow a fixed order: an answer is read first, and the bytes it carries
 * after its own values are copied into the next request.
 */
#include "protocol/config_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "response_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SettingRead, EchoIsTheFirstDataByte) {
  EXPECT_EQ(ReadSettingEcho(Answer(1, kCmdSettingWrite, 0, {49, 3})), 49);
}

TEST(SettingValues, TravelLowByteFirst) {
  EXPECT_EQ(LowByteFirstValue(Bytes{0xC4, 0x09, 0x00}), 2500u);
  // 0xFE + 0xFF * 256 + 0xFF * 65536 = 16777214, so all three bytes count and none is taken as a
  // sign.
  EXPECT_EQ(LowByteFirstValue(Bytes{0xFE, 0xFF, 0xFF}), 16777214u);
  EXPECT_EQ(LowByteFirstValue(Bytes{}), 0u);
  Bytes out{2};
  // The bytes are appended, so the 2 already in the buffer, such as a setting number, stays in
  // front.
  AppendLowByteFirst(out, 2500, 3);
  EXPECT_EQ(out, (Bytes{2, 0xC4, 0x09, 0x00}));
  out.clear();
  AppendLowByteFirst(out, 0x1234, 1);  // bytes beyond the count are not sent
  EXPECT_EQ(out, (Bytes{0x34}));
}

TEST(ProtocolList, PositionsModesVariantsAndTexts) {
  const struct {
    int position;
    ProtocolSetting protocol;
    const char* text;
  } cases[] = {
      {0, {0, 0}, "IDLE"},
      {1, {1, 0}, "ISO15693, low, single 1/4"},
      {2, {1, 1}, "ISO15693, low, single 1/256"},
      {3, {1, 2}, "ISO15693, high, single 1/4"},
      {4, {1, 3}, "ISO15693, high, single 1/256"},
      {5, {1, 4}, "ISO15693, low, double 1/4"},
      {6, {1, 5}, "ISO15693, low, double 1/256"},
      {7, {1, 6}, "ISO15693, high, double 1/4"},
      {8, {1, 7}, "ISO15693, high, double 1/256"},
      {9, {2, 0}, "ISO14443A, 106kbps"},
  };
  // For mode 1 the position is the variant plus one, so variant 6 is at position 7; IDLE takes 0
  // and ISO14443A takes 9.
  for (const auto& c : cases) {
    EXPECT_EQ(ProtocolAtPosition(c.position), c.protocol) << c.position;
    EXPECT_EQ(ProtocolPositionOf(c.protocol), c.position) << c.position;
    EXPECT_EQ(ProtocolListText(c.position), c.text);
  }
}

TEST(ProtocolList, OutOfListValuesFallBackToIdle) {
  EXPECT_EQ(ProtocolAtPosition(10), (ProtocolSetting{0, 0}));
  EXPECT_EQ(ProtocolAtPosition(-1), (ProtocolSetting{0, 0}));
  EXPECT_EQ(ProtocolListText(10), "");
  EXPECT_EQ(ProtocolPositionOf({3, 0}), 0);
  EXPECT_EQ(ProtocolPositionOf({2, 5}), 9);  // mode 2 reads as ISO14443A whatever the variant
  // Mode 1 with a variant beyond 7 would otherwise land on ISO14443A's position.
  EXPECT_EQ(ProtocolPositionOf({1, 8}), 0);
}

TEST(LineCodes, BaudCodesDecode) {
  const struct {
    uint8_t code;
    uint32_t baud;
    int position;
  } cases[] = {{0, 115200, 8}, {1, 19200, 5},  {2, 38400, 6},   {3, 57600, 7},   {4, 115200, 8},
               {5, 230400, 9}, {6, 115200, 8}, {11, 115200, 8}, {12, 600, 0},    {13, 1200, 1},
               {14, 2400, 2},  {15, 4800, 3},  {16, 9600, 4},   {17, 115200, 8}, {255, 115200, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(BaudRateOfCode(c.code), c.baud) << int{c.code};
    EXPECT_EQ(BaudPositionOfCode(c.code), c.position) << int{c.code};
  }
  // The table above holds only both ends of the gap between codes 5 and 12; this covers the codes
  // between them too.
  for (uint8_t code = 6; code <= 11; ++code) EXPECT_EQ(BaudRateOfCode(code), 115200u);
}

TEST(LineCodes, BaudCodesEncodeAndRoundTrip) {
  const uint32_t bauds[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
  const uint8_t codes[] = {12, 13, 14, 15, 16, 1, 2, 3, 4, 5};
  // The index is the list position, which does not follow the code order: positions 0 to 4 use
  // codes 12 to 16, and positions 5 to 9 use codes 1 to 5.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(BaudCodeOfRate(bauds[i]), codes[i]);
    EXPECT_EQ(BaudCodeAtPosition(i), codes[i]);
    EXPECT_EQ(BaudRateOfCode(codes[i]), bauds[i]);
  }
  EXPECT_EQ(BaudCodeOfRate(12345), 4);
  EXPECT_EQ(BaudCodeAtPosition(10), 4);
  EXPECT_EQ(BaudCodeAtPosition(-1), 4);
}

TEST(LineCodes, DataParityStopCodesWithOutOfRangeDefaults) {
  EXPECT_EQ(DataBitsOfCode(0), 7);
  EXPECT_EQ(DataBitsOfCode(1), 8);
  EXPECT_EQ(DataBitsOfCode(2), 8);
  EXPECT_EQ(ParityOfCode(0), 0);
  EXPECT_EQ(ParityOfCode(1), 1);
  EXPECT_EQ(ParityOfCode(2), 2);
  EXPECT_EQ(ParityOfCode(3), 0);
  // These are counts of stop bits, not the serial API codes that LineSettings keeps: device code 1
  // means two stop bits, which LineSettings stores as 2.
  EXPECT_EQ(StopBitsOfCode(0), 1);
  EXPECT_EQ(StopBitsOfCode(1), 2);
  EXPECT_EQ(StopBitsOfCode(2), 1);
}

TEST(LineCodes, WholeLineSettingsBothWays) {
  // LineSettings keeps the serial API's stop-bits code: 0 one, 2 two.
  const LineSettings line{9600, 7, 2, 2};
  const LineCodes codes = LineCodesOf(line);
  EXPECT_EQ(codes, (LineCodes{16, 0, 2, 1}));
  EXPECT_EQ(LineSettingsOfCodes(codes), line);
  // Each field is out of range and falls back on its own, which together gives the default line of
  // 115200 bit/s, 8 data bits, no parity and one stop bit.
  EXPECT_EQ(LineSettingsOfCodes(LineCodes{99, 5, 7, 3}), LineSettings{});
  EXPECT_EQ(LineCodesOf(LineSettings{}), (LineCodes{4, 1, 0, 0}));
}

TEST(LineSettingsExchange, ChangeTo9600SevenEvenTwoEchoesD4D5) {
  const Bytes read = Answer(1, kCmdLineSettingsRead, 0, {4, 1, 0, 0, 0x3C, 0xC3});
  const std::optional<LineSettingsAnswer> answer = ReadLineSettingsAnswer(read);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->codes, (LineCodes{4, 1, 0, 0}));
  ASSERT_TRUE(answer->hasEcho);
  const LineCodes wanted{BaudCodeOfRate(9600), 0, 2, 1};
  // The write request needs D4 and D5 of the read answer after the four new codes, so a read has
  // to come before each change.
  EXPECT_EQ(LineSettingsWriteData(wanted, answer->echo1, answer->echo2),
            (Bytes{16, 0, 2, 1, 0x3C, 0xC3}));

  EXPECT_EQ(ReadLineCodes(Answer(1, kCmdLineSettingsWrite, 0, {16, 0, 2, 1})),
            (LineCodes{16, 0, 2, 1}));
}

TEST(LineSettingsExchange, AnswersWithoutEchoOrCodes) {
  // One byte after the codes is half an echo: hasEcho stays false, yet the codes remain usable.
  // Fewer than four codes give no answer at all.
  const auto noEcho = ReadLineSettingsAnswer(Answer(1, kCmdLineSettingsRead, 0, {5, 1, 1, 1, 9}));
  ASSERT_TRUE(noEcho.has_value());
  EXPECT_FALSE(noEcho->hasEcho);
  EXPECT_EQ(noEcho->codes, (LineCodes{5, 1, 1, 1}));
  EXPECT_EQ(ReadLineSettingsAnswer(Answer(1, kCmdLineSettingsRead, 0, {5, 1, 1})), std::nullopt);
  EXPECT_EQ(ReadLineCodes(Answer(1, kCmdLineSettingsWrite, 0, {5, 1, 1})), std::nullopt);
}

TEST(IdExchange, QueryAnswerAndWriteEchoD1D2) {
  const auto answer = ReadIdQueryAnswer(Answer(kBroadcastId, kCmdIdQuery, 0, {12, 0xAB, 0xCD}));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->deviceId, 12);
  ASSERT_TRUE(answer->hasEcho);
  EXPECT_EQ(IdWriteData(30, answer->echo1, answer->echo2), (Bytes{30, 0xAB, 0xCD}));

  // The id is still reported when the echo is incomplete, so check hasEcho before building a write
  // from echo1 and echo2.
  const auto idOnly = ReadIdQueryAnswer(Answer(kBroadcastId, kCmdIdQuery, 0, {12, 0xAB}));
  ASSERT_TRUE(idOnly.has_value());
  EXPECT_FALSE(idOnly->hasEcho);
  EXPECT_EQ(ReadIdQueryAnswer(Answer(kBroadcastId, kCmdIdQuery, 0)), std::nullopt);
}

TEST(FactoryExchange, ThreeFramesCarryTheTokensBack) {
  EXPECT_EQ(FactoryStartData(), (Bytes{0}));
  const auto first = ReadFactoryAnswer(Answer(1, kCmdFactory, 0, {0, 0x11, 0x22, 0x33}));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->step, kFactoryStepStart);
  // The confirm frame is step 1 followed by the tokens of the start answer in the same order. The
  // execute frame, 255, carries none.
  EXPECT_EQ(FactoryConfirmData(first->tokens), (Bytes{1, 0x11, 0x22, 0x33}));
  EXPECT_EQ(FactoryExecuteData(), (Bytes{255}));

  const auto noTokens = ReadFactoryAnswer(Answer(1, kCmdFactory, 0, {0}));
  ASSERT_TRUE(noTokens.has_value());
  EXPECT_TRUE(noTokens->tokens.empty());
  // Without tokens the confirm frame is still built, as the step byte alone.
  EXPECT_EQ(FactoryConfirmData(noTokens->tokens), (Bytes{1}));

  const auto last = ReadFactoryAnswer(Answer(1, kCmdFactory, 0, {255}));
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->step, kFactoryStepExecute);
  EXPECT_EQ(ReadFactoryAnswer(Answer(1, kCmdFactory, 0)), std::nullopt);
}

}  // namespace
