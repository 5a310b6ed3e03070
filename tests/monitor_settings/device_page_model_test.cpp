/*
 * Tests the port list's selection rules, the device ID conversion with its messages, and the way
 * settings pass between the working copy and the device page. Filling turns stored values into
 * list positions, and collecting turns positions back into values, so a stored value without a
 * list entry does not survive the round trip. The string table is set before the messages are
 * shown, because their expected texts are compared word for word.
 */
#include "monitor/settings/device_page_model.h"

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "base/virtual_host.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/line_lists.h"
#include "resources/string_tables.h"

namespace {

// Whole names are compared. A name that is not found gives position 0, while an empty list gives
// -1.
TEST(PortList, OpeningSelectsTheLastExactMatchElseTheFirst) {
  const std::vector<std::string> ports = {"COM3", "COM7"};
  EXPECT_EQ(InitialPortSelection(ports, "COM7"), 1);  // e.g. the adapter's port
  EXPECT_EQ(InitialPortSelection(ports, ""), 0);
  EXPECT_EQ(InitialPortSelection(ports, "com7"), 0);  // letter case counts here
  EXPECT_EQ(InitialPortSelection({"COM3", "COM3"}, "COM3"), 1);
  EXPECT_EQ(InitialPortSelection({}, "COM3"), -1);
}

// Letter case is ignored and the first prefix match wins, so "COM1" stops at "COM10" in position 0
// and never reaches the exact entry at 2. An empty or unmatched name gives back the third
// argument.
TEST(PortList, FillingSelectsTheFirstEntryThatBeginsWithTheName) {
  const std::vector<std::string> ports = {"COM10", "COM11", "COM1"};
  EXPECT_EQ(PrefixPortSelection(ports, "COM1", 2), 0);
  EXPECT_EQ(PrefixPortSelection(ports, "com11", 0), 1);
  EXPECT_EQ(PrefixPortSelection(ports, "", 2), 2);
  EXPECT_EQ(PrefixPortSelection(ports, "COM5", 1), 1);
  EXPECT_EQ(PrefixPortSelection({}, "COM5", -1), -1);
}

TEST(DeviceId, ConversionAndItsMessages) {
  SetStringTable(MonitorStringTable());
  struct Case {
    std::string text;
    DeviceIdCheck check;
    int id;
  } cases[] = {
      {"0", DeviceIdCheck::kOk, 0},           {"254", DeviceIdCheck::kOk, 254},
      {" 12x", DeviceIdCheck::kOk, 12},       {"255", DeviceIdCheck::kOutOfRange, -1},
      {"-1", DeviceIdCheck::kOutOfRange, -1}, {"abc", DeviceIdCheck::kNotInteger, -1},
      {"", DeviceIdCheck::kNotInteger, -1},
  };
  for (const Case& c : cases) {
    // Rejected texts must leave -1 here, the same value the variable starts with.
    int id = -1;
    EXPECT_EQ(ConvertDeviceId(c.text, id), c.check) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
  VirtualLoop loop;
  VirtualHost host(loop);
  ShowDeviceIdMessage(DeviceIdCheck::kOutOfRange, "tagscope", host);
  ShowDeviceIdMessage(DeviceIdCheck::kNotInteger, "tagscope", host);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].text, "0 から 254 までの整数を入力してください。");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(host.messages[1].text, "整数を入力してください。");
  EXPECT_EQ(host.messages[1].caption, "tagscope");
}

// The speed 12345 is not in the list and falls to position 8, so collecting writes 115200 over it.
// Stop bits position 1 gives 2, data bits position 0 gives 7, and parity is stored as its
// position.
TEST(DevicePage, CollectDerivesTheValuesFromThePositions) {
  SettingsWorkingCopy copy;
  copy.values.speed = 12345;  // read from a file: the list shows 115,200
  copy.baudPosition = BaudIndex(static_cast<uint32_t>(copy.values.speed));
  copy.values.protocol = 9;
  DevicePageFields page;
  FillDevicePage(copy, page);
  EXPECT_EQ(page.baud, 8);
  EXPECT_EQ(ListPositionOrNone(page.protocol, 8), -1);

  page.protocol = ListPositionOrNone(page.protocol, 8);  // what the list gives back
  page.stopBits = 1;
  page.parity = 2;
  page.dataBits = 0;
  page.portName = "COM4";
  page.id = 17;
  CollectDevicePage(page, copy);
  EXPECT_EQ(copy.values.speed, 115200);
  EXPECT_EQ(copy.values.protocol, -1);
  EXPECT_EQ(copy.values.stop, 2);
  EXPECT_EQ(copy.values.parity, 2);
  EXPECT_EQ(copy.values.data, 7);
  EXPECT_EQ(copy.values.name, "COM4");
  EXPECT_EQ(copy.values.id, 17);
  EXPECT_EQ(copy.stopBitsPosition, 1);
}

}  // namespace
