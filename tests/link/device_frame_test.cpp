#include "link/device_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Crc8, CatalogueCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc8(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xF4);
}

struct EncodeCase {
  uint8_t id;
  uint8_t command;
  Bytes data;
  std::string frame;
};

class EncodeRequestTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeRequestTest, ProducesFrameByteForByte) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeRequest(c.id, c.command, c.data), c.frame);
  EXPECT_EQ(EncodeRequest(c.id, c.command, c.data).size(), 2 * c.data.size() + 20);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedFrames, EncodeRequestTest,
    ::testing::Values(
        // Firmware version query to device 1.
        EncodeCase{1, 0xFF, {0x00}, ":01FEE1FF0100000001$\r\n"},
        // No data: length 00 00, sum equals the command.
        EncodeCase{1, 0xF1, {}, ":01FEE1F10000F100$\r\n"},
        // Inventory with DATA_RATE 1, SUB_CARRIER 0.
        EncodeCase{1, 0x20, {0x26, 0x01, 0x00}, ":01FEE12003002601004A00$\r\n"},
        // ID fields of IDs 0 and 255 (the broadcast of the ID query).
        EncodeCase{0, 0xF1, {}, ":00FFF3F10000F100$\r\n"},
        EncodeCase{255, 0xE0, {}, ":FF00D7E00000E000$\r\n"},
        // The sum wraps at 16 bits and carries into its high byte.
        EncodeCase{2, 0xA9, {0x02, 0xC4, 0x09, 0x00}, ":02FDD7A9040002C409007C01$\r\n"}));

struct ValidateCase {
  const char* name;
  std::string line;
  bool valid;
};

class IsValidResponseTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(IsValidResponseTest, Decides) {
  EXPECT_EQ(IsValidResponse(GetParam().line), GetParam().valid) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IsValidResponseTest,
    ::testing::Values(
        ValidateCase{"worked response", "[01FE1EF10300000201F700]", true},
        ValidateCase{"lower-case digits", "[01fe1ef10300000201f700]", true},
        ValidateCase{"device 0", "[00FF0CF10300000201F700]", true},
        ValidateCase{"device 255",
                     "[FF0028E00100"
                     "00"
                     "E100]",
                     true},
        ValidateCase{"request check byte instead of its complement", "[01FEE1F10300000201F700]",
                     false},
        ValidateCase{"sum high byte first", "[01FE1EF1030000020100F7]", false},
        ValidateCase{"sum bytes equal pass in either order", "[01FE1EF101000F0101]", true},
        ValidateCase{"wrong end character", "[01FE1EF10300000201F700)", false},
        ValidateCase{"wrong sum", "[01FE1EF10300000201F800]", false},
        // The complement is carried, not compared with the ID: only the check byte over both
        // bytes counts.
        ValidateCase{"wrong complement with its own check byte", "[0100EAF10300000201F700]", true},
        ValidateCase{"wrong complement under the check byte of the right one",
                     "[01001EF10300000201F700]", false},
        ValidateCase{"length field disagrees with the payload", "[01FE1EF10900000201FD00]", true}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(DecodeResponse, WorkedResponseGivesByteSequenceR) {
  const Bytes r = DecodeResponse("[01FE1EF10300000201F700]");
  EXPECT_EQ(r, (Bytes{0x01, 0xFE, 0x1E, 0xF1, 0x03, 0x00, 0x00, 0x02, 0x01, 0xF7, 0x00}));
  EXPECT_EQ(r.size(), 3u + 8u);  // k + 8
  EXPECT_EQ(DecodeResponse("[01fe1ef10300000201f700]"), r);
  // R[1] is the complement as it came, even when it is not the complement of R[0].
  EXPECT_EQ(DecodeResponse("[0100EAF10300000201F700]")[1], 0x00);
}

TEST(DecodeResponse, UsesRealSizeNotLengthField) {
  const Bytes r = DecodeResponse("[01FE1EF10900000201FD00]");
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[4], 0x09);
}

TEST(HexPairValue, ReadsDigitsAndLettersAndStopsEarly) {
  EXPECT_EQ(HexPairValue("A5", 0), 0xA5);
  EXPECT_EQ(HexPairValue("a5", 0), 0xA5);
  // Letters beyond F count on (G = 16); only the low 8 bits are kept.
  EXPECT_EQ(HexPairValue("GZ", 0), static_cast<uint8_t>(16 * 16 + 35));
  // A character outside the digits ends the pair, the value already multiplied by 16.
  EXPECT_EQ(HexPairValue("3]", 0), 0x30);
  EXPECT_EQ(HexPairValue("]3", 0), 0x00);
  // The end of the text ends the pair without the multiplication.
  EXPECT_EQ(HexPairValue("7", 0), 0x07);
  EXPECT_EQ(HexPairValue("", 0), 0x00);
}

}  // namespace
