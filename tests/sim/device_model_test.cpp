/*
 * Feeds DeviceModel encoded request lines and decodes what comes back, after first pinning down
 * the frame coding that both directions rest on. Ask sends one request, requires a valid frame and
 * hands back an Answer, or nothing when the device stays silent. One-shot cases run from a table,
 * each against a fresh device, while tests of stored settings, echo bytes or reset steps keep one
 * device, because an earlier request changes how later ones are answered. Tests that look at
 * arrival times, several parts or broken frames call Handle directly.
 */
#include "sim/device_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/device_frame.h"
#include "sim/response_frame.h"

namespace {

// A decoded answer: R as the hosts index it.
struct Answer {
  // The decoded bytes in wire order. "[01FE1EF10300000201F700]" gives ID 01, its complement FE,
  // check byte 1E, command F1, length 03 00, status 00, data 02 01 and checksum F7 00. An answer
  // without data has nine bytes.
  std::vector<uint8_t> r;
  uint8_t id() const { return r[0]; }
  uint8_t cmd() const { return r[3]; }
  // Low byte first. The length counts the status byte as well as the data, so two data bytes give
  // 3.
  int payloadLength() const { return r[4] | (r[5] << 8); }
  uint8_t status() const { return r[6]; }
  // Skips the seven bytes up to the status and drops the two checksum bytes. With a nine-byte
  // answer both ends meet and the result is empty.
  std::vector<uint8_t> data() const { return {r.begin() + 7, r.end() - 2}; }
};

// `first` followed by `rest`, as an answer's data often is.
template <class Range>
std::vector<uint8_t> Prefixed(uint8_t first, const Range& rest) {
  std::vector<uint8_t> d;
  d.reserve(1 + std::size(rest));
  d.push_back(first);
  for (auto b : rest) d.push_back(static_cast<uint8_t>(b));
  return d;
}

// Looks at the first part of the reply and leaves out its arrival time. A broken frame is recorded
// as a test failure, but decoding goes on. A device whose line settings differ from LineSettings{}
// needs them passed as `host`, or it stays silent and the result holds nothing to dereference.
std::optional<Answer> Ask(DeviceModel& device, uint8_t id, uint8_t cmd,
                          const std::vector<uint8_t>& data, const LineSettings& host = {}) {
  const DeviceReply reply = device.Handle(EncodeRequest(id, cmd, data), host);
  if (reply.Silent()) return std::nullopt;
  // Dummy bytes may come before "[", as on the wire.
  std::string line = reply.parts.front().text;
  // Without a "[" find returns npos, which min turns into the full length: the whole line is
  // erased and the size check below fails.
  line.erase(0, std::min(line.size(), line.find('[')));
  EXPECT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  line.resize(line.size() - 2);
  EXPECT_TRUE(IsValidResponse(line)) << line;
  return Answer{DecodeResponse(line)};
}

TEST(ResponseFrame, EncodesTheWorkedAnswer) {
  // The length 3 covers the status and two data bytes. The checksum adds up the bytes from the
  // command on, F1 + 03 + 00 + 00 + 02 + 01 = 00F7, and is sent low byte first as F700.
  EXPECT_EQ(EncodeResponse(1, 0xF1, 0, {0x02, 0x01}), "[01FE1EF10300000201F700]\r\n");
  EXPECT_EQ(EncodeResponse(255, 0xE0, 0, {}).substr(0, 7), "[FF0028");
}

TEST(ResponseFrame, ParsesRequestsAndRejectsBrokenOnes) {
  ParsedRequest ok = ParseRequest(EncodeRequest(1, 0xFF, {0x00}));
  EXPECT_TRUE(ok.wellFormed);
  EXPECT_TRUE(ok.lengthMatches);
  EXPECT_EQ(ok.deviceId, 1);
  EXPECT_EQ(ok.command, 0xFF);
  EXPECT_EQ(ok.data, std::vector<uint8_t>{0x00});

  // After ":" each byte takes two characters, so position 5 is the high digit of the third byte,
  // the check over the ID.
  std::string badCheck = EncodeRequest(1, 0xFF, {0x00});
  badCheck[5] = 'F';  // E1 -> F1
  EXPECT_FALSE(ParseRequest(badCheck).wellFormed);
  std::string badSum = EncodeRequest(1, 0xFF, {0x00});
  // Position 15 is the high digit of the checksum's low byte. FF + 01 = 0100 is sent as "0001",
  // and the change makes it "2001".
  badSum[15] = '2';
  EXPECT_FALSE(ParseRequest(badSum).wellFormed);
  // The response check rule (complemented CRC) is not a request.
  EXPECT_FALSE(ParseRequest(":01FE1EFF0100000001$\r\n").wellFormed);
  // Length field 2 with one data byte: the frame is sound, the length is not.
  ParsedRequest shortData = ParseRequest(":01FEE1FF0200000101$");
  EXPECT_TRUE(shortData.wellFormed);
  EXPECT_FALSE(shortData.lengthMatches);
}

// One request in, the answer's status and data out.
struct Case {
  const char* name;
  uint8_t cmd;
  std::vector<uint8_t> request;
  uint8_t status;
  std::optional<std::vector<uint8_t>> data;  // nothing: not compared
};

class CommandTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandTable, Answers) {
  const Case& c = GetParam();
  // A new device for each case keeps the cases independent of their order. It has the default ID 0
  // and factory settings.
  DeviceModel device;
  std::optional<Answer> a = Ask(device, 0, c.cmd, c.request);
  ASSERT_TRUE(a) << c.name;
  EXPECT_EQ(a->id(), 0);
  EXPECT_EQ(a->cmd(), c.cmd);
  EXPECT_EQ(a->status(), c.status) << c.name;
  // Holds for refusals too: an answer with an error status and no data still has length 1.
  EXPECT_EQ(a->payloadLength(), static_cast<int>(a->data().size()) + 1);
  if (c.data) {
    EXPECT_EQ(a->data(), *c.data) << c.name;
  }
}

// The text follows a 0 byte, the same value as the request's data byte.
std::vector<uint8_t> Firmware() { return Prefixed(0, std::string("CVRW-1.05")); }

const DeviceModel kFactory;
// One tag found, then its UID. The UID is read from a separate default-built model, so the
// comparison relies on equally configured models having the same tags.
std::vector<uint8_t> UidOfTag0() { return Prefixed(1, kFactory.Tags()[0].uid); }

// Status 0x02 goes with a wrong number of data bytes, 0x03 with a value that is refused and 0x0F
// with an unknown command. When the tag itself refuses, the exchange with it still worked: the
// status stays 0x00 and the data carries the tag's error flag 01 and error code. So reading block
// 28 gives 01 10, as does reading two blocks from 27 on, since the second one is past the end. The
// inventory flags 0x26 contain the inventory bit 0x04; 0x22 lacks it and the device refuses the
// request before any tag is asked.
INSTANTIATE_TEST_SUITE_P(
    Device, CommandTable,
    ::testing::Values(
        Case{"firmware", 0xFF, {0}, 0x00, Firmware()},
        Case{"firmware without data", 0xFF, {}, 0x02, std::vector<uint8_t>{}},
        Case{"firmware q0 not 0", 0xFF, {1}, 0x03, std::vector<uint8_t>{}},
        Case{"protocol set", 0x00, {1, 3}, 0x00, std::vector<uint8_t>{}},
        Case{"protocol set short", 0x00, {1}, 0x02, std::vector<uint8_t>{}},
        Case{"protocol number 8", 0x00, {1, 8}, 0x03, std::vector<uint8_t>{}},
        Case{"protocol mode 3", 0x00, {3, 0}, 0x03, std::vector<uint8_t>{}},
        Case{"protocol read", 0x01, {}, 0x00, std::vector<uint8_t>{1, 2}},
        Case{"RX input set", 0x04, {0, 1}, 0x00, std::vector<uint8_t>{}},
        Case{"RX input path 2", 0x04, {0, 2}, 0x03, std::vector<uint8_t>{}},
        Case{"RX input read", 0x05, {}, 0x00, std::vector<uint8_t>{1, 0}},
        Case{"RX input read with data", 0x05, {0}, 0x02, std::vector<uint8_t>{}},
        Case{"inventory", 0x20, {0x26, 0x01, 0x00}, 0x00, UidOfTag0()},
        Case{"inventory without inventory flag",
             0x20,
             {0x22, 0x01, 0x00},
             0x03,
             std::vector<uint8_t>{}},
        Case{"inventory short", 0x20, {0x26, 0x01}, 0x02, std::vector<uint8_t>{}},
        Case{"read single block",
             0x21,
             {0x02, 0x20, 0},
             0x00,
             std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Case{"read single block past the end",
             0x21,
             {0x02, 0x20, 28},
             0x00,
             std::vector<uint8_t>{0x01, 0x10}},
        Case{"read multiple blocks past the end",
             0x21,
             {0x02, 0x23, 27, 1},
             0x00,
             std::vector<uint8_t>{0x01, 0x10}},
        Case{"write single block",
             0x21,
             {0x02, 0x21, 3, 1, 2, 3, 4, 5, 6, 7, 8},
             0x00,
             std::vector<uint8_t>{0}},
        Case{"write single block of the wrong size",
             0x21,
             {0x02, 0x21, 3, 1, 2, 3, 4},
             0x00,
             std::vector<uint8_t>{0x01, 0x02}},
        Case{"ISO command the tag does not know",
             0x21,
             {0x02, 0x2B},
             0x00,
             std::vector<uint8_t>{0x01, 0x01}},
        Case{"ISO command without code", 0x21, {0x02}, 0x02, std::vector<uint8_t>{}},
        Case{"extended read", 0x24, {7, 0, 0x02, 1, 0, 2}, 0x00, std::vector<uint8_t>(25, 0)},
        Case{"extended read short", 0x24, {7, 0, 0x02, 1, 0}, 0x02, std::vector<uint8_t>{}},
        Case{"extended write data missing",
             0x25,
             {7, 0, 0x02, 1, 0, 1, 1, 2},
             0x02,
             std::vector<uint8_t>{}},
        Case{"setting read unknown number", 0xA8, {6}, 0x03, std::vector<uint8_t>{}},
        Case{"setting write out of range", 0xA9, {32, 21}, 0x03, std::vector<uint8_t>{}},
        Case{"setting write wrong length", 0xA9, {28, 1}, 0x02, std::vector<uint8_t>{}},
        Case{"setting write RF off time", 0xA9, {48, 100, 0}, 0x00, std::vector<uint8_t>{48, 100}},
        Case{"setting write idle time",
             0xA9,
             {2, 0xC4, 0x09, 0x00},
             0x00,
             std::vector<uint8_t>{2, 0xC4, 0x09, 0x00}},
        Case{"setting write time-out below the minimum",
             0xA9,
             {4, 51, 0, 0},
             0x03,
             std::vector<uint8_t>{}},
        Case{"setting write protocol", 0xA9, {17, 2, 0}, 0x00, std::vector<uint8_t>{17, 2, 0}},
        Case{"setting write protocol bad variant", 0xA9, {17, 2, 1}, 0x03, std::vector<uint8_t>{}},
        Case{"processing time before any tag command", 0xF1, {}, 0x00, std::vector<uint8_t>{0, 0}},
        Case{"RSSI before any tag command", 0xDD, {}, 0x00, std::vector<uint8_t>{0, 0, 0, 0}},
        Case{"ID write without the echo bytes", 0xE1, {5}, 0x02, std::vector<uint8_t>{}},
        Case{"line settings write short", 0xE9, {16, 0, 2, 1}, 0x02, std::vector<uint8_t>{}},
        Case{"factory step 2", 0xFC, {2}, 0x03, std::vector<uint8_t>{}},
        Case{"factory reset without the earlier steps", 0xFC, {255}, 0x0A, std::vector<uint8_t>{}},
        Case{"unknown command", 0x99, {}, 0x0F, std::vector<uint8_t>{}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the results must differ
      // from each other. "RX input path 2" becomes "RX_input_path_2", so two names must not differ
      // in punctuation alone.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(DeviceModel, LengthFieldThatDisagreesWithTheDataIsAFormatError) {
  DeviceModel device;
  // Written out by hand because the length must be wrong while the checksum is right: length 2,
  // one data byte, FF + 02 = 0101. Such a request still gets an answer, with status 0x01.
  const DeviceReply reply = device.Handle(":00FFF3FF0200000101$\r\n", LineSettings{});
  ASSERT_FALSE(reply.Silent());
  std::string line = reply.parts[0].text;
  line.resize(line.size() - 2);
  EXPECT_EQ(DecodeResponse(line)[6], 0x01);
}

TEST(DeviceModel, FactorySettingsReadWithTheirByteCounts) {
  DeviceModel device;
  // Setting number and value bytes, low byte first: {250, 0} is 250. The answer puts the number
  // ahead of the value, and the widths run from one to three bytes, so a host must know the width
  // of each setting to read it.
  const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected = {
      {0, {0, 0}},    {1, {0}},     {2, {0, 0, 0}}, {3, {0}},  {4, {0, 0, 0}},
      {5, {0, 0, 0}}, {17, {1, 2}}, {18, {1, 0}},   {24, {0}}, {28, {250, 0}},
      {32, {3}},      {33, {7}},    {34, {7}},      {48, {1}}, {49, {1}}};
  for (const auto& [number, value] : expected) {
    std::optional<Answer> a = Ask(device, 0, 0xA8, {number});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status(), 0) << int(number);
    EXPECT_EQ(a->data(), Prefixed(number, value)) << int(number);
  }
}

TEST(DeviceModel, WrittenSettingsReadBackAndRfSettingsApplyAtOnce) {
  DeviceModel device;
  ASSERT_EQ(Ask(device, 0, 0xA9, {28, 0x10, 0x27})->status(), 0);  // 10,000 ms
  EXPECT_EQ(Ask(device, 0, 0xA8, {28})->data(), (std::vector<uint8_t>{28, 0x10, 0x27}));
  // Setting 18 holds the same two bytes that 0x05 reports, so the new value shows there without a
  // restart.
  ASSERT_EQ(Ask(device, 0, 0xA9, {18, 0, 1})->status(), 0);
  EXPECT_EQ(Ask(device, 0, 0x05, {})->data(), (std::vector<uint8_t>{0, 1}));
  // The working protocol of 0x00 is not stored: a power cycle brings back the EEPROM's.
  ASSERT_EQ(Ask(device, 0, 0x00, {1, 6})->status(), 0);
  EXPECT_EQ(Ask(device, 0, 0x01, {})->data(), (std::vector<uint8_t>{1, 6}));
  device.PowerCycle();
  EXPECT_EQ(Ask(device, 0, 0x01, {})->data(), (std::vector<uint8_t>{1, 2}));
  // Setting 18 was stored through 0xA9, so it outlasts the power cycle that undid the protocol
  // chosen with 0x00.
  EXPECT_EQ(Ask(device, 0, 0x05, {})->data(), (std::vector<uint8_t>{0, 1}));
}

TEST(DeviceModel, RfSettingNoticeStatusForSettings17And18Only) {
  DeviceModel device;
  device.rfSettingNotice = true;
  EXPECT_EQ(Ask(device, 0, 0xA8, {17})->status(), 0xE1);
  std::optional<Answer> w = Ask(device, 0, 0xA9, {18, 1, 1});
  // 0xE1 is a notice here and no refusal: the answer still repeats the number and value written.
  EXPECT_EQ(w->status(), 0xE1);
  EXPECT_EQ(w->data(), (std::vector<uint8_t>{18, 1, 1}));
  EXPECT_EQ(Ask(device, 0, 0xA8, {24})->status(), 0);
}

TEST(DeviceModel, BlocksWrittenAreReadBackByEveryReadCommand) {
  DeviceModel device;
  // Both counts are sent as one less than meant. The 1 means two blocks per ISO command, and the
  // final 2 means three blocks from block 4 on. Three blocks of 8 bytes need the 24 payload bytes,
  // and they do not divide evenly into pairs, so the last command handles a single block.
  std::vector<uint8_t> ext = {7, 0, 0x02, 1, 4, 2};  // blocks 4..6, two per ISO command
  std::vector<uint8_t> payload;
  for (int i = 0; i < 24; ++i) payload.push_back(static_cast<uint8_t>(0xA0 + i));
  ext.insert(ext.end(), payload.begin(), payload.end());
  std::optional<Answer> w = Ask(device, 0, 0x25, ext);
  ASSERT_EQ(w->status(), 0);
  EXPECT_EQ(w->data(), std::vector<uint8_t>{0});

  std::optional<Answer> r = Ask(device, 0, 0x24, {7, 0, 0x02, 1, 4, 2});
  EXPECT_EQ(r->payloadLength(), 2 + 24);  // status, flags, data
  const std::vector<uint8_t> expected = Prefixed(0, payload);
  EXPECT_EQ(r->data(), expected);

  // Block 5 is the second one written, so its data are payload bytes 8 to 15.
  std::optional<Answer> single = Ask(device, 0, 0x21, {0x02, 0x20, 5});
  EXPECT_EQ(single->payloadLength(), 2 + 8);
  EXPECT_EQ(single->data(),
            Prefixed(0, std::vector<uint8_t>(payload.begin() + 8, payload.begin() + 16)));

  // The ISO block count is also one less than meant: 2 asks for blocks 4, 5 and 6.
  std::optional<Answer> multiple = Ask(device, 0, 0x21, {0x02, 0x23, 4, 2});
  EXPECT_EQ(multiple->data(), expected);
}

TEST(DeviceModel, OnlyTheIdQueryIsAnsweredAtTheBroadcastIdAndAtTheOwnId) {
  DeviceConfig config;
  config.deviceId = 3;
  DeviceModel device(config);
  std::optional<Answer> e0 = Ask(device, 255, 0xE0, {});
  ASSERT_TRUE(e0);
  EXPECT_EQ(e0->id(), 255);
  EXPECT_EQ(e0->status(), 0);
  // The device's own ID and two echo bytes. The answer's ID field repeats the 255 of the request,
  // so the first data byte is what tells the host the real ID.
  ASSERT_EQ(e0->data().size(), 3u);
  EXPECT_EQ(e0->data()[0], 3);
  std::optional<Answer> own = Ask(device, 3, 0xE0, {});  // the ID query at the own ID
  ASSERT_TRUE(own);
  EXPECT_EQ(own->id(), 3);
  EXPECT_EQ(own->data(), e0->data());
  EXPECT_FALSE(Ask(device, 4, 0xE0, {}));
  EXPECT_FALSE(Ask(device, 255, 0xFF, {0}));  // anything else at the broadcast ID
  EXPECT_FALSE(Ask(device, 4, 0xFF, {0}));    // another device's ID
  EXPECT_TRUE(Ask(device, 3, 0xFF, {0}));
}

TEST(DeviceModel, IdWriteNeedsTheEchoOfTheIdQuery) {
  DeviceConfig config;
  config.deviceId = 3;
  DeviceModel device(config);
  const std::vector<uint8_t> e0 = Ask(device, 255, 0xE0, {})->data();
  const uint8_t k1 = e0[1], k2 = e0[2];

  // Flipping one bit makes sure that the echo byte is wrong whatever value the device gave.
  std::optional<Answer> wrong = Ask(device, 3, 0xE1, {5, k1, static_cast<uint8_t>(k2 ^ 1)});
  EXPECT_EQ(wrong->status(), 0x0A);
  EXPECT_EQ(device.DeviceId(), 3);
  // The echo is right this time, but 255 is the broadcast ID and cannot be given to a device. That
  // has its own status, 0x0B.
  EXPECT_EQ(Ask(device, 3, 0xE1, {255, k1, k2})->status(), 0x0B);

  // The echo bytes from the first query still work after two refused writes, so a host need not
  // ask again. The factory reset differs: there a wrong echo ends the sequence.
  std::optional<Answer> ok = Ask(device, 3, 0xE1, {5, k1, k2});
  EXPECT_EQ(ok->id(), 3);  // still under the old ID
  EXPECT_EQ(ok->status(), 0);
  EXPECT_EQ(ok->data(), std::vector<uint8_t>{5});
  EXPECT_FALSE(Ask(device, 3, 0xFF, {0}));
  EXPECT_TRUE(Ask(device, 5, 0xFF, {0}));
  EXPECT_EQ(Ask(device, 255, 0xE0, {})->data()[0], 5);
}

TEST(DeviceModel, LineWriteNeedsTheEchoAndAnswersAtTheOldSettings) {
  DeviceModel device;
  const std::vector<uint8_t> e8 = Ask(device, 0, 0xE8, {})->data();
  // Four line codes and then two echo bytes, which a write must send back behind its own four
  // codes.
  ASSERT_EQ(e8.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(e8.begin(), e8.begin() + 4), (std::vector<uint8_t>{4, 1, 0, 0}));

  EXPECT_EQ(Ask(device, 0, 0xE9, {16, 0, 2, 1, e8[4], static_cast<uint8_t>(e8[5] + 1)})->status(),
            0x0A);
  // A right echo does not help a code the device does not know: 17 is refused, and the line
  // settings stay as they were.
  EXPECT_EQ(Ask(device, 0, 0xE9, {17, 0, 2, 1, e8[4], e8[5]})->status(), 0x03);
  EXPECT_EQ(device.Line(), LineSettings{});

  // Handle is called directly because reply.line, the settings the answer is sent at, is not part
  // of an Answer.
  const DeviceReply reply =
      device.Handle(EncodeRequest(0, 0xE9, {16, 0, 2, 1, e8[4], e8[5]}), LineSettings{});
  ASSERT_FALSE(reply.Silent());
  EXPECT_EQ(reply.line, LineSettings{});  // the answer leaves at the old settings
  std::string line = reply.parts[0].text;
  line.resize(line.size() - 2);
  EXPECT_EQ(DecodeResponse(line)[6], 0);
  // What the codes 16, 0, 2, 1 stand for, from the bit rate 9600 and 7 data bits on. From here on
  // a host at the old settings gets silence.
  const LineSettings now{9600, 7, 2, 2};
  EXPECT_EQ(device.Line(), now);
  EXPECT_FALSE(Ask(device, 0, 0xFF, {0}, LineSettings{}));
  EXPECT_TRUE(Ask(device, 0, 0xFF, {0}, now));
  EXPECT_EQ(Ask(device, 0, 0xE8, {}, now)->data()[0], 16);
}

TEST(DeviceModel, SilentWhenTheHostLineDiffers) {
  DeviceModel device;
  const LineSettings own{};
  // Each entry differs from the device's settings in one field, so a comparison that skipped a
  // field would fail here.
  for (LineSettings other : {LineSettings{9600, 8, 0, 0}, LineSettings{115200, 7, 0, 0},
                             LineSettings{115200, 8, 0, 2}, LineSettings{115200, 8, 2, 0}}) {
    EXPECT_TRUE(device.Handle(EncodeRequest(0, 0xFF, {0}), other).Silent());
  }
  // A pseudo-terminal shows only bit rate and stop bits.
  EXPECT_FALSE(device.Handle(EncodeRequest(0, 0xFF, {0}), {115200, 7, 0, 2}, false).Silent());
  // The third field is the stop bits. With the last argument false they still count, while the
  // data bits and the fourth field are ignored.
  EXPECT_TRUE(device.Handle(EncodeRequest(0, 0xFF, {0}), {115200, 8, 2, 0}, false).Silent());
  EXPECT_FALSE(device.Handle(EncodeRequest(0, 0xFF, {0}), own).Silent());
}

TEST(DeviceModel, FactoryResetNeedsItsThreeStepsAndRestoresEverything) {
  DeviceConfig config;
  config.deviceId = 7;
  config.line = DeviceLineCodes{16, 0, 1, 1};
  DeviceModel device(config);
  const LineSettings line = device.Line();
  // Three stored settings are moved away from their factory values, so that the checks at the end
  // can tell a reset from no reset.
  ASSERT_EQ(Ask(device, 7, 0xA9, {28, 0x10, 0x27}, line)->status(), 0);
  ASSERT_EQ(Ask(device, 7, 0xA9, {32, 20}, line)->status(), 0);
  ASSERT_EQ(Ask(device, 7, 0xA9, {17, 2, 0}, line)->status(), 0);

  std::vector<uint8_t> step0 = Ask(device, 7, 0xFC, {0}, line)->data();
  ASSERT_GE(step0.size(), 2u);
  EXPECT_EQ(step0[0], 0);
  // Step 1 must return the data of step 0 with the first byte changed to 1. Here that byte is
  // right and the last echo byte is wrong.
  std::vector<uint8_t> wrong = step0;
  wrong[0] = 1;
  wrong.back() ^= 0xFF;
  EXPECT_EQ(Ask(device, 7, 0xFC, wrong, line)->status(), 0x0A);
  EXPECT_EQ(Ask(device, 7, 0xFC, {255}, line)->status(), 0x0A);  // the wrong echo disarmed it

  // The sequence has to begin again with step 0, whose answer supplies the echo for the next step.
  step0 = Ask(device, 7, 0xFC, {0}, line)->data();
  std::vector<uint8_t> step1 = step0;
  step1[0] = 1;
  std::optional<Answer> one = Ask(device, 7, 0xFC, step1, line);
  EXPECT_EQ(one->status(), 0);
  EXPECT_EQ(one->data(), std::vector<uint8_t>{1});
  std::optional<Answer> reset = Ask(device, 7, 0xFC, {255}, line);
  EXPECT_EQ(reset->id(), 7);  // the answer still carries the old ID, at the old line
  EXPECT_EQ(reset->data(), std::vector<uint8_t>{255});

  // The reset goes to the factory values and not to the configuration the model was built with,
  // which had ID 7 and line code 16. The host has to change both ID and line settings to reach the
  // device again.
  EXPECT_EQ(device.DeviceId(), 0);
  EXPECT_EQ(device.Line(), LineSettings{});
  EXPECT_EQ(device.Setting(28), 250u);
  EXPECT_EQ(device.Setting(32), 3u);
  EXPECT_EQ(Ask(device, 0, 0x01, {})->data(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Ask(device, 0, 0xE8, {})->data()[0], 4);
}

TEST(DeviceModel, AnotherCommandBetweenTheFactoryStepsDisarmsTheReset) {
  DeviceModel device;
  std::vector<uint8_t> step1 = Ask(device, 0, 0xFC, {0})->data();
  step1[0] = 1;
  ASSERT_EQ(Ask(device, 0, 0xFC, step1)->status(), 0);
  ASSERT_EQ(Ask(device, 0, 0xA9, {28, 1, 0})->status(), 0);
  EXPECT_EQ(Ask(device, 0, 0xFC, {255})->status(), 0x0A);
  // The value just written is still there instead of the factory's 250, so the refused last step
  // changed nothing.
  EXPECT_EQ(device.Setting(28), 1u);
}

TEST(DeviceModel, TagFieldDecidesTheTagAnswers) {
  DeviceConfig none;
  none.tagCount = 0;
  DeviceModel empty(none);
  std::optional<Answer> inv = Ask(empty, 0, 0x20, {0x26, 1, 0});
  EXPECT_EQ(inv->status(), 0x80);
  EXPECT_EQ(inv->data(), std::vector<uint8_t>{0});
  std::optional<Answer> read = Ask(empty, 0, 0x21, {0x02, 0x20, 0});
  // Status 0x80 marks trouble at the tag side. With no tag to answer, the data are an error flag
  // and code made up by the device, not a tag's reply.
  EXPECT_EQ(read->status(), 0x80);
  EXPECT_EQ(read->data(), (std::vector<uint8_t>{0x01, 0x0F}));
  EXPECT_EQ(Ask(empty, 0, 0xDD, {})->data()[0], 0);
  // Waiting out the 3 ms inventory time-out shows in the processing time.
  EXPECT_GE(empty.LastTagTimeUs(), 3000u);

  DeviceConfig three;
  three.tagCount = 3;
  DeviceModel several(three);
  std::optional<Answer> all = Ask(several, 0, 0x20, {0x26, 1, 0});
  EXPECT_EQ(all->status(), 0x80);  // collided in the one slot, then sorted out
  // A count and then 8 UID bytes for each of the three tags.
  ASSERT_EQ(all->data().size(), 1u + 3 * 8);
  EXPECT_EQ(all->data()[0], 3);
  EXPECT_EQ(Ask(several, 0, 0x21, {0x02, 0x20, 0})->status(), 0x80);  // the answers collide
  // Without collision handling the three answers in one slot cannot be told apart, and the
  // inventory reports no tag. Once two tags leave the field the same setting finds the remaining
  // one.
  several.resolveCollisions = false;
  EXPECT_EQ(Ask(several, 0, 0x20, {0x26, 1, 0})->data(), std::vector<uint8_t>{0});
  several.Tags()[1].inField = false;
  several.Tags()[2].inField = false;
  std::optional<Answer> left = Ask(several, 0, 0x20, {0x26, 1, 0});
  EXPECT_EQ(left->status(), 0);
  EXPECT_EQ(left->data(), Prefixed(1, several.Tags()[0].uid));

  DeviceModel idle;
  // Protocol 0 leaves the device without a working protocol, and tag commands then end with status
  // 0x0E.
  ASSERT_EQ(Ask(idle, 0, 0x00, {0, 0})->status(), 0);
  EXPECT_EQ(Ask(idle, 0, 0x20, {0x26, 1, 0})->status(), 0x0E);
}

TEST(DeviceModel, ProcessingTimeAndRssiDescribeTheLastTagCommand) {
  DeviceModel device;
  ASSERT_EQ(Ask(device, 0, 0x20, {0x26, 1, 0})->status(), 0);
  const std::vector<uint8_t> t = Ask(device, 0, 0xF1, {})->data();
  // The count comes low byte first in units of 244.14 us, so 10 would mean about 2.44 ms. The
  // tolerance of 0.2 ms below is less than one unit but more than half of one, which leaves room
  // for rounding to the nearest.
  const double ms = (t[1] * 256 + t[0]) * 244.14 / 1000;
  EXPECT_NEAR(ms, device.LastTagTimeUs() / 1000.0, 0.2);
  EXPECT_GT(ms, 1.0);
  const std::vector<uint8_t> rssi = Ask(device, 0, 0xDD, {})->data();
  ASSERT_EQ(rssi.size(), 4u);
  EXPECT_EQ(rssi[1], 0);        // RX_IN1 in use
  EXPECT_EQ(rssi[0], rssi[2]);  // "Selected": the RSSI of the input in use
  EXPECT_GT(rssi[2], rssi[3]);  // the tag is nearer RX_IN1's antenna
  // A query in between does not change what is reported.
  EXPECT_EQ(Ask(device, 0, 0xF1, {})->data(), t);

  // Without switching only the chosen input is measured.
  ASSERT_EQ(Ask(device, 0, 0x04, {0, 1})->status(), 0);
  ASSERT_EQ(Ask(device, 0, 0x20, {0x26, 1, 0})->status(), 0);
  const std::vector<uint8_t> in2 = Ask(device, 0, 0xDD, {})->data();
  EXPECT_EQ(in2[1], 1);
  // RX_IN1 was not measured and reads 0; an old value from the first inventory must not remain.
  EXPECT_EQ(in2[2], 0);
  EXPECT_EQ(in2[0], in2[3]);
}

TEST(DeviceModel, MaximumRssiSelectionDuringDynamicSwitching) {
  DeviceModel device;
  // The tag can be read on both inputs but is much stronger on RX_IN2. This separates the input in
  // use from the input with the highest RSSI.
  device.Tags()[0].rssiIn1 = 60;
  device.Tags()[0].rssiIn2 = 200;
  ASSERT_EQ(Ask(device, 0, 0xA9, {24, 1})->status(), 0);
  ASSERT_EQ(Ask(device, 0, 0x20, {0x26, 1, 0})->status(), 0);
  const std::vector<uint8_t> r = Ask(device, 0, 0xDD, {})->data();
  EXPECT_EQ(r[1], 0);  // decodable on RX_IN1, so switching stays there
  // With setting 24 at 1 the first byte is the larger of the two readings, though r[1] still names
  // the input in use. At 0 it follows that input.
  EXPECT_EQ(r[0], r[3]);
  EXPECT_GT(r[0], r[2]);
}

TEST(DeviceModel, ReplyOverrideReplacesTheAnswer) {
  DeviceModel device;
  std::vector<std::pair<uint8_t, uint8_t>> seen;
  // The returned text is sent as it is, even a broken frame; an empty string means silence, and
  // nullopt leaves the answer to the device. It is asked before the ID is compared, which is how a
  // request for ID 9 gets an answer from a device with ID 0.
  device.replyOverride = [&](uint8_t id, uint8_t cmd,
                             const std::vector<uint8_t>&) -> std::optional<std::string> {
    seen.emplace_back(id, cmd);
    if (cmd == 0xFF) return std::string("[00FF0C");
    if (cmd == 0xF1) return std::string();
    if (id == 9) return EncodeResponse(9, cmd, 0, {});
    return std::nullopt;
  };
  EXPECT_EQ(device.Handle(EncodeRequest(0, 0xFF, {0}), {}).Text(), "[00FF0C");
  EXPECT_TRUE(device.Handle(EncodeRequest(0, 0xF1, {}), {}).Silent());
  EXPECT_EQ(device.Handle(EncodeRequest(9, 0x05, {}), {}).Text(), EncodeResponse(9, 0x05, 0, {}));
  EXPECT_TRUE(Ask(device, 0, 0x05, {}));
  EXPECT_TRUE(device.Handle(EncodeRequest(0, 0x05, {}), {9600, 8, 0, 0}).Silent());
  EXPECT_EQ(seen.size(), 4u);  // not called for a request at other line settings
}

// The faults of a run of requests, as text.
std::vector<std::string> FaultRun(uint32_t seed) {
  DeviceConfig config;
  config.seed = seed;
  DeviceModel device(config);
  device.faults.dropPercent = 10;
  device.faults.corruptPercent = 10;
  device.faults.noisePercent = 10;
  device.faults.partialPercent = 10;
  device.faults.wrongIdPercent = 10;
  device.faults.latePercent = 10;
  device.faults.floodPercent = 10;
  device.faults.tagLeavePercent = 10;
  std::vector<std::string> out;
  // Inventory is used because tagLeavePercent shows only in a command that involves tags. The
  // arrival time is part of each entry, so a late answer with unchanged text still counts as a
  // difference, and a dropped one leaves an empty entry.
  for (int i = 0; i < 60; ++i) {
    const DeviceReply r = device.Handle(EncodeRequest(0, 0x20, {0x26, 1, 0}), {});
    std::string s;
    for (const ReplyPart& p : r.parts) s += std::to_string(p.atUs) + ":" + p.text + "|";
    out.push_back(s);
  }
  return out;
}

TEST(DeviceModel, FaultsFollowTheSeed) {
  EXPECT_EQ(FaultRun(5), FaultRun(5));
  EXPECT_NE(FaultRun(5), FaultRun(6));
}

TEST(DeviceModel, EachFaultDoesWhatItSays) {
  // Each call builds a new device with the default seed, sets one knob and asks for the firmware.
  // The answers can therefore be compared with the clean one character by character.
  auto one = [](auto set) {
    DeviceModel device;
    set(device.faults);
    return device.Handle(EncodeRequest(0, 0xFF, {0}), {});
  };
  const DeviceReply clean = one([](FaultKnobs&) {});
  const std::string good = clean.parts[0].text;

  EXPECT_TRUE(one([](FaultKnobs& f) { f.dropPercent = 100; }).Silent());

  const std::string corrupt = one([](FaultKnobs& f) { f.corruptPercent = 100; }).parts[0].text;
  EXPECT_EQ(corrupt.size(), good.size());
  EXPECT_FALSE(IsValidResponse(corrupt.substr(0, corrupt.size() - 2)));

  const std::string noisy = one([](FaultKnobs& f) { f.noisePercent = 100; }).parts[0].text;
  ASSERT_GT(noisy.size(), good.size());
  EXPECT_EQ(noisy.substr(noisy.size() - good.size()), good);
  // The noise stands before the frame and holds no "[", so a host can still find the start.
  EXPECT_EQ(noisy.find('['), noisy.size() - good.size());

  const std::string partial = one([](FaultKnobs& f) { f.partialPercent = 100; }).parts[0].text;
  // The cut falls before the CR LF, so a host gets no line end and has to give up by time-out.
  EXPECT_LT(partial.size(), good.size() - 2);
  EXPECT_EQ(good.compare(0, partial.size(), partial), 0);
  EXPECT_EQ(partial.find('\n'), std::string::npos);

  const std::string other = one([](FaultKnobs& f) { f.wrongIdPercent = 100; }).parts[0].text;
  EXPECT_TRUE(IsValidResponse(other.substr(0, other.size() - 2)));
  // The frame itself is sound, and only comparing the ID with the one asked for reveals the fault.
  EXPECT_NE(DecodeResponse(other.substr(0, other.size() - 2))[0], 0);

  const DeviceReply late = one([](FaultKnobs& f) {
    f.latePercent = 100;
    f.lateMs = 700;
  });
  EXPECT_GE(late.parts[0].atUs, 700000u);
  EXPECT_EQ(late.parts[0].text, good);

  const DeviceReply flood = one([](FaultKnobs& f) { f.floodPercent = 100; });
  ASSERT_EQ(flood.parts.size(), 2u);
  EXPECT_EQ(flood.parts[0].text, good);
  EXPECT_GT(flood.parts[1].atUs, flood.parts[0].atUs);
  // The extra part is a sound answer to 0xDD, which was not asked for. A host must match the
  // command as well as the ID.
  EXPECT_EQ(DecodeResponse(flood.parts[1].text.substr(0, flood.parts[1].text.size() - 2))[3], 0xDD);

  const std::string forced = one([](FaultKnobs& f) { f.forcedStatus[0xFF] = 0x05; }).parts[0].text;
  EXPECT_EQ(DecodeResponse(forced.substr(0, forced.size() - 2))[6], 0x05);

  DeviceModel away;
  // Needs a tag command, so the firmware query of `one` would not show it.
  away.faults.tagLeavePercent = 100;
  EXPECT_EQ(Ask(away, 0, 0x20, {0x26, 1, 0})->data(), std::vector<uint8_t>{0});
}

TEST(DeviceModel, DummyBytesAndWaitTimeOfTheHostLine) {
  DeviceModel device;
  const uint64_t before = device.Handle(EncodeRequest(0, 0x05, {}), {}).parts[0].atUs;
  ASSERT_EQ(Ask(device, 0, 0xA9, {0, 0x71, 0x02})->status(), 0);  // 625 x 8 us = 5 ms
  ASSERT_EQ(Ask(device, 0, 0xA9, {1, 3})->status(), 0);
  const DeviceReply r = device.Handle(EncodeRequest(0, 0x05, {}), {});
  // Allows the second answer's other delays to be up to 200 us shorter than the first's.
  EXPECT_GE(r.parts[0].atUs, before + 5000 - 200);
  // Setting 1 asked for three dummy bytes, which push the "[" to index 3.
  EXPECT_EQ(r.parts[0].text.find('['), 3u);
}

}  // namespace
