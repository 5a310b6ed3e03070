#include "setup/engine/setting_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../protocol/response_builder.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"
#include "setup_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

const SettingRow& Row(int number) {
  const SettingRow* row = FindSettingRow(number);
  EXPECT_NE(row, nullptr) << number;
  static const SettingRow& kFirst = SettingRows().front();
  return row != nullptr ? *row : kFirst;
}

// The frames the pages' values turn into, and the answers read back into values.
TEST(SettingRows, WriteFramesCarryTheValueLowByteFirst) {
  SetupValues v;
  v.host.idleTime.Set(2500);
  v.iso2.rfOffTime.Set(100);
  v.host.mainUnitTimeout.Set(16777214);
  v.rf.dynamicSwitching = 1;
  v.rf.inputPath = 0;
  v.etc.rssiSelection = 1;
  struct Case {
    int number;
    int protocol;  // the RF page's list position, for setting 17
    Bytes data;
  };
  const Case cases[] = {
      {kSettingIdleTime, 0, {2, 0xC4, 0x09, 0x00}},
      {kSettingRfOffTime, 0, {48, 100, 0}},
      {kSettingMainTimeout, 0, {4, 0xFE, 0xFF, 0xFF}},
      {kSettingProtocol, 0, {17, 0, 0}},  // IDLE
      {kSettingProtocol, 9, {17, 2, 0}},  // ISO14443A, 106kbps
      {kSettingProtocol, 3, {17, 1, 2}},  // ISO15693, high, single 1/4
      {kSettingRxInput, 0, {18, 1, 0}},   // dynamic switching first, then the path
      {kSettingRssiSelection, 0, {24, 1}},
      {kSettingLedHoldTime, 0, {28, 250, 0}},
  };
  for (const Case& c : cases) {
    v.rf.protocol = c.protocol;
    const SettingRow& row = Row(c.number);
    EXPECT_EQ(row.WriteData(row.ValueIn(v)), c.data) << c.number << " " << c.protocol;
  }
}

TEST(SettingRows, AnswersReadAsValuesAndTexts) {
  struct Case {
    int number;
    Bytes data;  // after the status: the echo, then the value bytes
    std::vector<std::string> shown;
    std::string numbers;
  };
  const Case cases[] = {
      {kSettingIdleTime, {2, 0xC4, 0x09, 0x00}, {"2500"}, "2500"},
      {kSettingLineFeedTimeout, {5, 0xFE, 0xFF, 0xFF}, {"16777214"}, "16777214"},
      // The RF power times are read from d1 alone.
      {kSettingRfOnWait, {49, 3, 0x55}, {"3"}, "3"},
      {kSettingRssiSelection, {24, 1}, {"Maximum"}, "1"},
      {kSettingRssiSelection, {24, 7}, {"7"}, "7"},
      {kSettingRxInput, {18, 0, 1}, {"OFF", "RX_IN2"}, "0/1"},
      {kSettingRxInput, {18, 2, 0}, {"2", "RX_IN1"}, "2/0"},
      {kSettingProtocol, {17, 1, 7}, {"ISO15693, high, double 1/256"}, "1/7"},
      {kSettingProtocol, {17, 2, 0}, {"ISO14443A, 106kbps"}, "2/0"},
      // A pair that is no position of the list is shown as its numbers.
      {kSettingProtocol, {17, 1, 8}, {"1/8"}, "1/8"},
      {kSettingProtocol, {17, 3, 0}, {"3/0"}, "3/0"},
  };
  for (const Case& c : cases) {
    const SettingRow& row = Row(c.number);
    const std::optional<SettingValue> value = row.ReadValue(Answer(1, kCmdSettingRead, 0, c.data));
    ASSERT_TRUE(value.has_value()) << c.number;
    ASSERT_EQ(row.fields.size(), c.shown.size()) << c.number;
    for (std::size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(row.ShownText(*value, i), c.shown[i]) << c.number << " key " << i;
    EXPECT_EQ(row.NumbersText(*value), c.numbers) << c.number;
  }
}

TEST(SettingRows, ShortAnswersAndCodesOutsideTheListsAreNoValues) {
  EXPECT_FALSE(Row(kSettingIdleTime).ReadValue(Answer(1, kCmdSettingRead, 0, {2, 0xC4, 0x09})));
  EXPECT_FALSE(Row(kSettingLedHoldTime).ReadValue(Answer(1, kCmdSettingRead, 0, {28, 0xFE})));
  EXPECT_FALSE(Row(kSettingDummyBytes).ReadValue(Answer(1, kCmdSettingRead, 0, {1})));
  EXPECT_FALSE(Row(kSettingProtocol).ReadValue(Answer(1, kCmdSettingRead, 0, {17, 1})));
  EXPECT_FALSE(Row(kSettingRxInput).ReadValue(Answer(1, kCmdSettingRead, 0, {18, 1})));
  EXPECT_EQ(FindSettingRow(99), nullptr);

  // A device value outside a list never lands in a page as a position.
  SetupValues v;
  v.rf.dynamicSwitching = 0;
  v.rf.inputPath = 1;
  const SettingRow& rx = Row(kSettingRxInput);
  EXPECT_FALSE(rx.SetIn(v, SettingValue{{1, 2}}));
  EXPECT_EQ(v.rf.dynamicSwitching, 0);
  EXPECT_TRUE(rx.SetIn(v, SettingValue{{1, 0}}));
  EXPECT_EQ(v.rf.dynamicSwitching, 1);
  EXPECT_EQ(v.rf.inputPath, 0);
  EXPECT_FALSE(Row(kSettingProtocol).FieldValue(SettingValue{{0, 1}}, 0));
  EXPECT_EQ(Row(kSettingProtocol).FieldValue(SettingValue{{1, 2}}, 0), 3);
}

TEST(SettingRows, NumbersAreSplitIntoTheWidthLowByteFirst) {
  const struct {
    int number;
    uint32_t value;
    Bytes data;
  } cases[] = {
      {kSettingResponseWait, 6250, {0, 0x6A, 0x18}},
      {kSettingDummyBytes, 32, {1, 32}},
      {kSettingLedHoldTime, 65534, {28, 0xFE, 0xFF}},
      {kSettingInventoryTimeout, 20, {32, 20}},
      {kSettingRfOnWait, 7, {49, 7, 0}},
      // Bytes beyond the width are not sent (a 1-byte setting given 0x1234 sends 0x34).
      {kSettingEofWait, 0x1234, {34, 0x34}},
      {kSettingRfOffTime, 0x1234, {48, 0x34, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Row(c.number).WriteData(SettingValue{{c.value, 0}}), c.data) << c.number;
}

TEST(SettingRows, FifteenSettingsAndOnlyTheRfSettingsTakeStatus225) {
  EXPECT_EQ(SettingRows().size(), 15u);
  for (const SettingRow& row : SettingRows()) {
    // Only the RF power times are written wider than they are read.
    const bool rfPower = row.number == kSettingRfOffTime || row.number == kSettingRfOnWait;
    EXPECT_EQ(row.writeWidth, row.readWidth + (rfPower ? 1 : 0)) << int{row.number};
    const bool rf = row.number == kSettingProtocol || row.number == kSettingRxInput;
    EXPECT_EQ(row.acceptsStatusE1, rf) << int{row.number};
    // Every key of a group's row shows in a label of the group's page.
    for (const SettingField& f : row.fields) EXPECT_NE(f.shownLabel, 0) << f.key;
  }
}

}  // namespace
