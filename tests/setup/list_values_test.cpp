// List values (the RF page's and the RSSI selection's combo boxes) outside their lists: refused
// when a file is loaded, never sent by a write, never saved; codes outside the lists in an answer
// shown as their numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "link/device_frame.h"
#include "protocol/config_commands.h"
#include "setup/engine/init_settings_file.h"
#include "setup/engine/page_buttons.h"
#include "setup_rig.h"
#include "sim/response_frame.h"
#include "tests/base/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using W = SetupWindow;

struct ListCase {
  const char* key;  // the [RF] or [ETC] line of the file
  const char* value;
  int writeRequest;
  int text;  // the write's message
};

const ListCase kOutOfList[] = {
    {"PROTOCOL", "12", 18, 261},  {"PROTOCOL", "99", 18, 261},  {"PROTOCOL", "-1", 18, 261},
    {"AUTO", "3", 17, 260},       {"AUTO", "7", 17, 260},       {"RX_INPUT", "7", 17, 260},
    {"RX_INPUT", "256", 17, 260}, {"RX_INPUT", "257", 17, 260}, {"RSSI", "5", 23, 262},
    {"RSSI", "256", 23, 262},     {"RSSI", "257", 23, 262},
};

std::string SectionOf(const std::string& key) { return key == "RSSI" ? "ETC" : "RF"; }

class OutOfList : public ::testing::TestWithParam<ListCase> {
 protected:
  // A folder of its own for every case: the cases run as processes side by side, and under a
  // fixed address layout neither the seed nor an address tells two of them apart.
  TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

TEST_P(OutOfList, IsRefusedOnLoadAndTheValueKeepsWhatItHeld) {
  const ListCase& c = GetParam();
  const std::string path = (dir_ / "list.ini").string();
  const std::string section = SectionOf(c.key);
  std::ofstream(path) << "[BASE]\nINIT_VER=125\n[" << section << "]\n"
                      << c.key << "=" << c.value << "\n[ISO]\nINVENTORY=9\n";
  SetupRig rig;
  rig.values.rf = {1, 1, 5};
  rig.values.etc.rssiSelection = 1;
  const SetupValues before = rig.values;
  InitSettingsFile file(rig.host, rig.values, 125);
  ASSERT_TRUE(file.LoadPath(path));
  // The other values load; the message names the section, key and value; then "loaded".
  EXPECT_EQ(rig.values.iso15693.inventoryTimeout.value, 9);
  ASSERT_EQ(rig.Messages().size(), 2u);
  EXPECT_EQ(rig.Messages()[0], Text(263) + "[" + section + "] " + c.key + "=" + c.value);
  EXPECT_EQ(rig.Messages()[1], Text(209));
  const std::string key = c.key;
  if (key == "PROTOCOL") {
    EXPECT_EQ(rig.values.rf.protocol, before.rf.protocol);
  }
  if (key == "AUTO") {
    EXPECT_EQ(rig.values.rf.dynamicSwitching, before.rf.dynamicSwitching);
  }
  if (key == "RX_INPUT") {
    EXPECT_EQ(rig.values.rf.inputPath, before.rf.inputPath);
  }
  if (key == "RSSI") {
    EXPECT_EQ(rig.values.etc.rssiSelection, before.etc.rssiSelection);
  }
}

TEST_P(OutOfList, WriteWithoutASelectionSendsNothingAndSaysWhy) {
  const ListCase& c = GetParam();
  SetupRig rig;
  // What a combo box without a selection holds.
  if (std::string(c.key) == "PROTOCOL") rig.values.rf.protocol = -1;
  if (std::string(c.key) == "AUTO") rig.values.rf.dynamicSwitching = -1;
  if (std::string(c.key) == "RX_INPUT") rig.values.rf.inputPath = -1;
  if (std::string(c.key) == "RSSI") rig.values.etc.rssiSelection = -1;

  // The page's button refuses it with the message and the focus on the box ...
  std::vector<int> posted;
  const int button = c.writeRequest == 17 ? 1033 : c.writeRequest == 18 ? 1039 : 1074;
  const ButtonPress press = PressButton(c.writeRequest == 23 ? W::kEtc : W::kRf, button, rig.values,
                                        rig.host, [&](int r) { posted.push_back(r); });
  EXPECT_FALSE(press.posted);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(press.validation.message, Text(c.text));
  EXPECT_NE(press.validation.focusId, 0);
  // ... and so does the engine, whoever asks it.
  rig.host.messages.clear();
  EXPECT_FALSE(rig.Run(c.writeRequest));
  EXPECT_TRUE(rig.link.sentFrames.empty());
  EXPECT_TRUE(rig.link.openedPorts.empty());
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(c.text)});

  // Saving refuses it too: no file dialog, nothing written.
  InitSettingsFile file(rig.host, rig.values, 125);
  rig.host.paths.push_back((dir_ / "never.ini").string());
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(file.LastValidation().message, Text(c.text));
  EXPECT_FALSE(fs::exists(dir_ / "never.ini"));
}

INSTANTIATE_TEST_SUITE_P(Values, OutOfList, ::testing::ValuesIn(kOutOfList),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           std::string v = info.param.value;
                           if (v[0] == '-') v = "minus" + v.substr(1);
                           return std::string(info.param.key) + "_" + v;
                         });

// The one decoding rule: a code outside a list is shown as its number.
TEST(UnknownCodes, AreShownAsTheirNumbers) {
  struct Case {
    int request;
    std::vector<uint8_t> answer;  // the setting number, then its value bytes
    W window;
    std::vector<std::pair<int, std::string>> labels;
  };
  const Case cases[] = {
      {7, {17, 3, 0}, W::kRf, {{1042, "3/0"}}}, {7, {17, 1, 9}, W::kRf, {{1042, "1/9"}}},
      {7, {17, 2, 4}, W::kRf, {{1042, "2/4"}}}, {6, {18, 5, 7}, W::kRf, {{1044, "5"}, {1037, "7"}}},
      {12, {24, 5}, W::kEtc, {{1077, "5"}}},
  };
  for (const Case& c : cases) {
    SetupRig rig;
    rig.device.replyOverride = [&](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
      return std::optional<std::string>(EncodeResponse(id, cmd, 0, c.answer));
    };
    ASSERT_TRUE(rig.Run(c.request));
    for (const auto& [label, text] : c.labels)
      EXPECT_EQ(rig.Label(c.window, label), text) << c.request << " " << label;
  }
}

// A line-settings answer with codes outside the lists: the line page shows the numbers, the
// panel takes the positions of the values the link uses (8 bits, no parity, one stop bit).
TEST(UnknownCodes, LineCodesOutsideTheListsAreShownAndNotTakenAsPositions) {
  DeviceConfig config;
  config.line = {4, 0, 2, 1};  // 115,200 7E2
  SetupRig rig(config);
  rig.device.replyOverride = [](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
    if (cmd == 0xE8)
      return std::optional<std::string>(EncodeResponse(id, cmd, 0, {4, 0, 0, 0, 1, 2}));
    if (cmd == 0xE9) return std::optional<std::string>(EncodeResponse(id, cmd, 0, {4, 5, 7, 3}));
    return std::optional<std::string>();
  };
  rig.values.panel.dataBits = 0;
  rig.values.panel.parity = 2;
  rig.values.panel.stopBits = 1;
  ASSERT_TRUE(rig.Run(14));
  EXPECT_EQ(rig.Label(W::kLineSettings, 1015), "5");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1016), "7");
  EXPECT_EQ(rig.Label(W::kLineSettings, 1017), "3");
  EXPECT_EQ(rig.values.panel.dataBits, 1);
  EXPECT_EQ(rig.values.panel.parity, 0);
  EXPECT_EQ(rig.values.panel.stopBits, 0);
}

TEST(LinePositionsOfCodes, HoldsEveryCodeToItsList) {
  EXPECT_EQ(LinePositionsOfCodes({16, 0, 2, 1}), (LinePositions{4, 0, 2, 1}));
  EXPECT_EQ(LinePositionsOfCodes({0, 2, 3, 2}), (LinePositions{8, 1, 0, 0}));
  EXPECT_EQ(LinePositionsOfCodes({5, 255, 255, 255}), (LinePositions{9, 1, 0, 0}));
  EXPECT_FALSE(LineCodesInLists({4, 2, 0, 0}));
  EXPECT_TRUE(LineCodesInLists({4, 1, 2, 1}));
}

}  // namespace
