/*
 * Checks the byte-level rules of the device protocol in both directions: request data and flags
 * are compared with literal bytes, and the answer readers run on frames built by Answer or decoded
 * from text by DecodeResponse. A frame holds the id, its complement, a direction byte (E1 in
 * requests, 1E in answers) and the command, then a two-byte length, the payload and a two-byte
 * sum, both low byte first. An answer's payload opens with the status, so data byte D0 sits at
 * offset 7.
 */
#include "protocol/commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/device_frame.h"
#include "response_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RequestFlags, FollowDataRateSubCarrierAndOption) {
  struct Case {
    bool option, highRate, doubleSc;
    uint8_t inventory, read, write;
  };
  // Inventory flags start from 0x24, read and write flags from 0x00; the high rate adds 0x02 and
  // the double subcarrier 0x01. Only the write flags take the option, which adds 0x40: 0x40 + 0x02
  // + 0x01 = 0x43.
  const Case cases[] = {
      {false, false, false, 0x24, 0x00, 0x00},
      {false, true, false, 0x26, 0x02, 0x02},
      {false, false, true, 0x25, 0x01, 0x01},
      {true, true, true, 0x27, 0x03, 0x43},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InventoryFlags(c.highRate, c.doubleSc), c.inventory);
    EXPECT_EQ(ReadFlags(c.highRate, c.doubleSc), c.read);
    EXPECT_EQ(WriteFlags(c.option, c.highRate, c.doubleSc), c.write);
  }
}

TEST(RequestData, InventoryToDevice1EncodesToTheKnownFrame) {
  const Bytes data = InventoryData(InventoryFlags(true, false));
  EXPECT_EQ(data, (Bytes{0x26, 0x01, 0x00}));
  // The sum starts at the command and leaves out the id, its complement and E1: 0x20 + 0x03 + 0x00
  // + 0x26 + 0x01 + 0x00 = 0x4A, sent as 4A 00.
  EXPECT_EQ(EncodeRequest(1, kCmdInventory, data), ":01FEE12003002601004A00$\r\n");
}

TEST(RequestData, BlockCommandsWriteCountsMinusOneAndAppendTheData) {
  const Bytes block{0xA1, 0xA2, 0xA3, 0xA4};
  EXPECT_EQ(ReadSingleBlockData(0x02, 5), (Bytes{0x02, 0x20, 5}));
  EXPECT_EQ(ReadMultipleBlocksData(0x02, 3, 4), (Bytes{0x02, 0x23, 3, 3}));
  EXPECT_EQ(WriteSingleBlockData(0x42, 7, block), (Bytes{0x42, 0x21, 7, 0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_EQ(WriteMultipleBlocksData(0x40, 0, 2, Bytes{0x01, 0x02}),
            (Bytes{0x40, 0x24, 0, 1, 1, 2}));

  ExtendedBlocks ext;
  ext.bytesPerBlock = 32;
  ext.blocksPerCommand = 2;
  ext.firstBlock = 10;
  ext.blockCount = 4;
  // Block size, blocks per command and block count each go out less one: 32, 2 and 4 become 31, 1
  // and 3. The first block, 10, is sent unchanged.
  EXPECT_EQ(ExtendedReadData(0x03, ext), (Bytes{31, 0, 0x03, 1, 10, 3}));
  EXPECT_EQ(ExtendedWriteData(0x43, ext, Bytes{9, 8}), (Bytes{31, 0, 0x43, 1, 10, 3, 9, 8}));

  // Counts and block numbers are single bytes: 256 blocks go out as 255 (0xFF), block 300 as 44.
  ext.bytesPerBlock = 4;
  ext.firstBlock = 300;
  ext.blockCount = 256;
  EXPECT_EQ(ExtendedReadData(0, ext), (Bytes{3, 0, 0, 1, 44, 0xFF}));
}

TEST(RequestData, PreparationAndQueryCommands) {
  EXPECT_EQ(ProtocolSetData(2), (Bytes{1, 2}));
  EXPECT_EQ(RxInputSetData(true, 1), (Bytes{1, 1}));
  EXPECT_EQ(RxInputSetData(false, 0), (Bytes{0, 0}));
  EXPECT_EQ(SettingReadData(0x18), (Bytes{0x18}));
  EXPECT_EQ(FirmwareQueryData(), (Bytes{0}));
  // 0xFF + 0x01 + 0x00 + 0x00 = 0x100 needs the sum's second byte, so it goes out as 00 01.
  EXPECT_EQ(EncodeRequest(1, kCmdFirmware, FirmwareQueryData()), ":01FEE1FF0100000001$\r\n");
}

TEST(ProtocolNames, ReportNamesOfTheEightNumbers) {
  const char* const names[] = {"ISO15693_LOW_SINGLE_1_OF_4",  "ISO15693_LOW_SINGLE_1_OF_256",
                               "ISO15693_HIGH_SINGLE_1_OF_4", "ISO15693_HIGH_SINGLE_1_OF_256",
                               "ISO15693_LOW_DOUBLE_1_OF_4",  "ISO15693_LOW_DOUBLE_1_OF_256",
                               "ISO15693_HIGH_DOUBLE_1_OF_4", "ISO15693_HIGH_DOUBLE_1_OF_256"};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(ProtocolReportName(n), names[n]) << n;
  EXPECT_EQ(ProtocolReportName(8), "");
  EXPECT_EQ(ProtocolReportName(-1), "");
}

TEST(ResultCodes, TagCommandsAccept0x80) {
  EXPECT_TRUE(IsTagCommandAccepted(0x00));
  EXPECT_TRUE(IsTagCommandAccepted(0x80));
  EXPECT_FALSE(IsTagCommandAccepted(0x01));
  EXPECT_FALSE(IsTagCommandAccepted(0x81));
}

TEST(Allowance, ByBaudRateAndByListPosition) {
  const struct {
    uint32_t baud;
    uint32_t ms;
  } cases[] = {{600, 3430},   {1200, 1750},  {2400, 1070}, {4800, 550},
               {9600, 230},   {19200, 210},  {38400, 130}, {57600, 130},
               {115200, 130}, {230400, 130}, {12345, 130}, {460800, 130}};
  for (const auto& c : cases) EXPECT_EQ(ResponseAllowanceMs(c.baud), c.ms) << c.baud;
  // The two lookups differ on unknown input: an unlisted rate such as 12345 gets 130 ms, a
  // position outside 0 to 9 gets 100 ms.
  EXPECT_EQ(ResponseAllowanceAtPosition(0), 3430u);
  EXPECT_EQ(ResponseAllowanceAtPosition(9), 130u);
  EXPECT_EQ(ResponseAllowanceAtPosition(10), 100u);
  EXPECT_EQ(ResponseAllowanceAtPosition(-1), 100u);
}

TEST(Pairing, ByRequestedIdAndCommand) {
  const Bytes r = Answer(3, kCmdRssi, 0, {1, 2, 3, 4});
  EXPECT_TRUE(IsAnswerTo(r, 3, kCmdRssi));
  EXPECT_FALSE(IsAnswerTo(r, 4, kCmdRssi));
  EXPECT_FALSE(IsAnswerTo(r, 3, kCmdProcessingTime));
  EXPECT_FALSE(IsAnswerTo(Bytes{3, 0xFC, 0}, 3, kCmdRssi));  // no command byte
  // Id 0 and command 0 would match an empty answer if missing bytes were read as zero.
  EXPECT_FALSE(IsAnswerTo(Bytes{}, 0, 0));
}

TEST(Pairing, IdQueryIsAnsweredByBroadcastIdAndCarriesTheRealIdInD0) {
  const Bytes r = Answer(kBroadcastId, kCmdIdQuery, 0, {17, 0x5A, 0xA5});
  EXPECT_TRUE(IsAnswerTo(r, kBroadcastId, kCmdIdQuery));
  // Pairing goes by the id the request was sent to, so waiting for 17, the device's own id, would
  // miss this answer; the real id is taken from D0 afterwards.
  EXPECT_FALSE(IsAnswerTo(r, 17, kCmdIdQuery));
  EXPECT_EQ(DataByte(r, 0), 17);
}

TEST(Readers, StatusAndDataBytesStopBeforeTheSum) {
  const Bytes r = Answer(1, kCmdRxInputRead, 0x05, {7, 8});
  EXPECT_EQ(ResponseStatus(r), 0x05);
  EXPECT_EQ(DataCount(r), 2u);
  EXPECT_EQ(DataByte(r, 0), 7);
  EXPECT_EQ(DataByte(r, 1), 8);
  EXPECT_EQ(DataByte(r, 2), std::nullopt);  // would be the sum
  EXPECT_EQ(DataBytes(r), (Bytes{7, 8}));
  // The length field counts the status as well, so two data bytes give 3 here while DataCount
  // gives 2.
  EXPECT_EQ(PayloadLengthField(r), 3);

  const Bytes statusOnly = Answer(1, kCmdProtocolSet, 0);
  EXPECT_EQ(ResponseStatus(statusOnly), 0);
  EXPECT_EQ(DataCount(statusOnly), 0u);
  EXPECT_TRUE(DataBytes(statusOnly).empty());

  // Cut off before the sum: the last bytes are no status or data.
  EXPECT_EQ(ResponseStatus(Bytes{1, 0xFE, 0x1E, 0, 1, 0, 0}), std::nullopt);
  EXPECT_EQ(ResponseStatus(Bytes{}), std::nullopt);
  // The length field is at offsets 4 and 5, so five bytes hold just its first half.
  EXPECT_EQ(PayloadLengthField(Bytes{1, 2, 3, 4, 5}), std::nullopt);
}

TEST(Readers, ProcessingTimeFromADecodedLine) {
  const Bytes r = DecodeResponse("[01FE1EF10300000201F700]");
  EXPECT_TRUE(IsAnswerTo(r, 1, kCmdProcessingTime));
  EXPECT_EQ(ResponseStatus(r), 0);
  EXPECT_EQ(DataBytes(r), (Bytes{0x02, 0x01}));
  ASSERT_TRUE(ReadProcessingTimeMs(r).has_value());
  // The units arrive low byte first: 02 01 is 0x0102 = 258, which at 244.14 microseconds each
  // makes about 62.99 ms.
  EXPECT_DOUBLE_EQ(*ReadProcessingTimeMs(r), 258 * 244.14 / 1000);
}

TEST(Readers, ProcessingTimeUnits) {
  const auto ms = ReadProcessingTimeMs(Answer(1, kCmdProcessingTime, 0, {0x00, 0x10}));
  ASSERT_TRUE(ms.has_value());
  // 4,096 units are 999.997 ms, which the displays show as 1000.0.
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", *ms);
  EXPECT_STREQ(shown, "1000.0");
  EXPECT_DOUBLE_EQ(*ReadProcessingTimeMs(Answer(1, kCmdProcessingTime, 0, {0, 0})), 0.0);
  EXPECT_DOUBLE_EQ(ProcessingTimeMs(0xFFFF), 65535 * 244.14 / 1000);
}

TEST(Readers, FirmwareTextRunsFromD1ToTheByteBeforeTheSum) {
  const Bytes r = Answer(1, kCmdFirmware, 0, {0x00, 'V', '1', '.', '2', '7'});
  EXPECT_EQ(ReadFirmwareText(r), "V1.27");
  // D0 is not part of the text. With D0 alone the text is empty, but without D0 there is no text
  // at all, and callers can tell the two apart.
  EXPECT_EQ(ReadFirmwareText(Answer(1, kCmdFirmware, 0, {0x09})), "");
  EXPECT_EQ(ReadFirmwareText(Answer(1, kCmdFirmware, 0)), std::nullopt);
}

TEST(Readers, UidIsSentLsbFirstAndShownMsbFirst) {
  const Bytes r = Answer(1, kCmdInventory, 0, {1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x07, 0xE0});
  EXPECT_EQ(ReadUidCount(r), 1);
  const std::optional<Uid> uid = ReadUid(r);
  ASSERT_TRUE(uid.has_value());
  // A Uid keeps the order of the wire; the reversal happens in UidText, so compare like with like.
  EXPECT_EQ((*uid)[0], 0x11);
  EXPECT_EQ(UidText(*uid), "E007665544332211");
  EXPECT_EQ(UidText(Uid{0x0a, 0, 0, 0, 0, 0, 0, 0}), "000000000000000A");
}

TEST(Readers, RssiFields) {
  const auto rssi = ReadRssiAnswer(Answer(1, kCmdRssi, 0, {200, 1, 150, 100}));
  ASSERT_TRUE(rssi.has_value());
  EXPECT_EQ(*rssi, (RssiAnswer{200, 1, 150, 100}));
}

TEST(Readers, ProtocolAndRxInputReadBack) {
  EXPECT_EQ(ReadProtocolAnswer(Answer(1, kCmdProtocolRead, 0, {1, 6})), (BytePair{1, 6}));
  EXPECT_EQ(ReadRxInputAnswer(Answer(1, kCmdRxInputRead, 0, {0, 1})), (BytePair{0, 1}));
}

// Each reader given an answer one byte too short for its field reports it instead of reading
// the sum bytes (or past the end).
TEST(Readers, TooShortAnswersAreReportedNotRead) {
  // The count takes D0 and the UID the next eight bytes, so nine are needed; these eight end one
  // short, right before the sum.
  EXPECT_EQ(ReadUid(Answer(1, kCmdInventory, 0, {1, 1, 2, 3, 4, 5, 6, 7})), std::nullopt);
  EXPECT_EQ(ReadUidCount(Answer(1, kCmdInventory, 0)), std::nullopt);
  EXPECT_EQ(ReadProcessingTimeMs(Answer(1, kCmdProcessingTime, 0, {0x10})), std::nullopt);
  EXPECT_EQ(ReadRssiAnswer(Answer(1, kCmdRssi, 0, {1, 2, 3})), std::nullopt);
  EXPECT_EQ(ReadProtocolAnswer(Answer(1, kCmdProtocolRead, 0, {1})), std::nullopt);
  EXPECT_EQ(ReadRxInputAnswer(Answer(1, kCmdRxInputRead, 0, {1})), std::nullopt);
  EXPECT_EQ(ReadSettingEcho(Answer(1, kCmdSettingRead, 0)), std::nullopt);
  EXPECT_EQ(ReadFirmwareText(Answer(1, kCmdFirmware, 0)), std::nullopt);

  // Truncated sequences that are not even a full frame.
  const Bytes full = Answer(1, kCmdRssi, 0, {1, 2, 3, 4});
  // Nine bytes are the six-byte head, a status and two bytes taken as the sum, which leaves no
  // data. With a tenth byte there would be room for D0, so the loop ends at nine.
  for (std::size_t n = 0; n <= 9; ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    EXPECT_EQ(ReadRssiAnswer(cut), std::nullopt) << n;
    EXPECT_EQ(ReadUid(cut), std::nullopt) << n;
    EXPECT_EQ(DataByte(cut, 0), std::nullopt) << n;
  }
}

}  // namespace
