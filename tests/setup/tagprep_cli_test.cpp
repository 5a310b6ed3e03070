#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "cli/tagprep-cli/tagprep_runner.h"
#include "protocol/config_commands.h"
#include "setup_test_support.h"
#include "sim/device_model.h"
#include "sim/response_frame.h"
#include "sim/sim_link.h"

namespace fs = std::filesystem;

namespace {

// One tagprep-cli command against a simulated device, in process on virtual time.
struct CliRig {
  explicit CliRig(DeviceModel& device) : link(loop, device, 300) {}

  int Run(const std::vector<std::string>& args) {
    TagprepOptions options;
    std::string error;
    if (!ParseTagprepOptions(args, options, error)) return kTagprepUsage;
    out.str("");
    TagprepRunner runner(
        host, link, [this](std::function<void()> task) { loop.Post(std::move(task)); },
        [this](const std::function<bool()>& done) { loop.RunUntil(done, 3'600'000'000); }, out);
    host.onTimer = [&runner](int id) { runner.OnTimer(id); };
    const int code = runner.Run(options);
    host.onTimer = nullptr;
    return code;
  }

  VirtualLoop loop;
  SimLink link;
  VirtualHost host{loop};
  std::ostringstream out;
};

class TagprepCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tagprep-cli-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A message as the progress lines show it, on one line.
std::string OneLineText(int id) {
  std::string t = Text(id);
  for (char& c : t)
    if (c == '\n') c = ' ';
  return t;
}

constexpr uint8_t kSettings[] = {0, 1, 2, 3, 4, 5, 17, 18, 24, 28, 32, 33, 34, 48, 49};

TEST_F(TagprepCliTest, ReadFromOneDeviceThenWriteIntoAnotherMakesThemEqual) {
  DeviceConfig configA;
  configA.deviceId = 3;
  configA.line.baud = 16;  // 9,600
  DeviceModel a(configA);
  // Give A settings other than the factory values, through the tool itself.
  const std::string setup = PathOf("setup.ini");
  {
    std::ofstream(setup) << "[BASE]\nINIT_VER=125\nID=3\n[COM]\nNAME=COM1\nSPEED=9600\n"
                            "[RF]\nRX_INPUT=1\nAUTO=0\nPROTOCOL=7\n[ISO]\nINVENTORY=12\nALL=9\n"
                            "EOF_WAIT=4\n[ISO2]\nRF_OFF=40\nRF_ON=60\n[HOST]\nWAIT=6250\n"
                            "DUMMY=32\nIDLE=2500\nFLASH=7\nTIMEOUT=482\nRETURN=16777214\n"
                            "[ETC]\nLED_TIME=1234\nRSSI=1\n";
  }
  CliRig rigA(a);
  ASSERT_EQ(rigA.Run({"write", setup}), kTagprepOk) << rigA.out.str();
  EXPECT_EQ(a.Setting(4), 482u);

  const std::string file = PathOf("a.ini");
  ASSERT_EQ(rigA.Run({"read", "--port", "COM1", "--baud", "9600", "--id", "3", "--out", file}),
            kTagprepOk)
      << rigA.out.str();
  EXPECT_NE(
      rigA.out.str().find("protocol read (7): OK(RD) PROTOCOL=\"ISO15693, high, double 1/4\""),
      std::string::npos)
      << rigA.out.str();

  DeviceModel b;  // factory state, ID 0 at 115,200
  CliRig rigB(b);
  ASSERT_EQ(rigB.Run({"write", file, "--port", "COM2", "--baud", "115200", "--id", "0"}),
            kTagprepOk)
      << rigB.out.str();
  for (uint8_t s : kSettings) EXPECT_EQ(b.Setting(s), a.Setting(s)) << int{s};
  EXPECT_EQ(b.DeviceId(), 0);

  // With the ID and the line too, B ends up where A is.
  ASSERT_EQ(rigB.Run({"write", file, "--port", "COM2", "--baud", "115200", "--id", "0", "--with-id",
                      "--with-line"}),
            kTagprepOk)
      << rigB.out.str();
  EXPECT_EQ(b.DeviceId(), 3);
  EXPECT_EQ(b.Line(), a.Line());
  const std::string out = rigB.out.str();
  EXPECT_LT(out.find("(23): OK(WR)"), out.find("(13): OK"));
  EXPECT_LT(out.find("(13): OK"), out.find("(14): OK"));
}

TEST_F(TagprepCliTest, ExitCodes) {
  DeviceModel device;
  CliRig rig(device);
  const std::string bad = PathOf("bad.ini");
  std::ofstream(bad) << "[BASE]\nINIT_VER=125\n[COM]\nNAME=COM1\n[HOST]\nDUMMY=40\n";
  EXPECT_EQ(rig.Run({"write", bad}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find(OneLineText(218)), std::string::npos) << rig.out.str();
  EXPECT_TRUE(rig.link.sentFrames.empty());

  const std::string old = PathOf("old.ini");
  std::ofstream(old) << "[BASE]\nINIT_VER=109\n";
  EXPECT_EQ(rig.Run({"write", old, "--port", "COM1"}), kTagprepUsage);

  EXPECT_EQ(rig.Run({"factory", "--port", "COM1", "--id", "9"}), kTagprepNoDevice);
  rig.link.failingPorts.insert("COM7");
  EXPECT_EQ(rig.Run({"factory", "--port", "COM7"}), kTagprepNoDevice);
  EXPECT_EQ(rig.Run({"factory"}), kTagprepNoDevice);  // no port at all

  device.faults.forcedStatus[0xFC] = 0x0C;
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepDeviceError);
  device.faults.forcedStatus.clear();
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepOk);
  EXPECT_EQ(rig.out.str(), "factory settings (24): OK\n");

  // A read-only file is not replaced by a read, with the usual save-failure message.
  const std::string readOnly = PathOf("ro.ini");
  std::ofstream(readOnly) << "kept";
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(rig.Run({"read", "--port", "COM1", "--out", readOnly}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find(OneLineText(238) + readOnly), std::string::npos) << rig.out.str();
  std::string content;
  std::getline(std::ifstream(readOnly), content);
  EXPECT_EQ(content, "kept");
  fs::permissions(readOnly, fs::perms::owner_write, std::filesystem::perm_options::add);

  EXPECT_EQ(rig.Run({"search", "--port", "COM1"}), kTagprepOk);
  EXPECT_NE(rig.out.str().find("found --port COM1 --id 0 --baud 115200 --data 8 --parity none"),
            std::string::npos)
      << rig.out.str();
  device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");
  };
  EXPECT_EQ(rig.Run({"search", "--port", "COM1"}), kTagprepNoDevice);
  EXPECT_EQ(rig.Run({"read", "--port", "COM1", "--out", PathOf("x.ini")}), kTagprepNoDevice);
  EXPECT_FALSE(fs::exists(PathOf("x.ini")));
}

// A complete initial-settings file; `change` replaces or adds lines ("[SECTION] KEY=value", or
// "[SECTION] KEY" alone to drop the key).
std::string FullFile(const std::vector<std::string>& change = {}) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections = {
      {"BASE", {"INIT_VER=125", "ID=0"}},
      {"COM", {"NAME=COM1", "SPEED=115200", "DATA=8", "PARITY=0", "STOP=0"}},
      {"CHANGE_COM", {"SPEED=115200", "DATA=8", "PARITY=0", "STOP=0"}},
      {"ID", {"ID=0"}},
      {"RF", {"RX_INPUT=1", "AUTO=0", "PROTOCOL=7"}},
      {"ISO", {"INVENTORY=12", "ALL=9", "EOF_WAIT=4"}},
      {"ISO2", {"RF_OFF=40", "RF_ON=60"}},
      {"HOST", {"WAIT=10", "DUMMY=2", "IDLE=3", "FLASH=4", "TIMEOUT=482", "RETURN=0"}},
      {"ETC", {"LED_TIME=1234", "RSSI=1"}},
  };
  for (const std::string& c : change) {
    const std::string section = c.substr(1, c.find(']') - 1);
    const std::string rest = c.substr(c.find(']') + 2);
    const std::string key = rest.substr(0, rest.find('='));
    for (auto& [name, lines] : sections) {
      if (name != section) continue;
      std::erase_if(lines, [&](const std::string& l) { return l.substr(0, l.find('=')) == key; });
      if (rest.find('=') != std::string::npos) lines.push_back(rest);
    }
  }
  std::string text;
  for (const auto& [name, lines] : sections) {
    text += "[" + name + "]\n";
    for (const std::string& l : lines) text += l + "\n";
  }
  return text;
}

TEST_F(TagprepCliTest, AFileWithAnyBadValueIsRefusedWithNothingSent) {
  struct Case {
    std::vector<std::string> change;
    std::vector<std::string> extraArgs;
    std::string said;
  };
  const Case cases[] = {
      {{"[RF] PROTOCOL=12"}, {}, "[RF] PROTOCOL=12 is not one of the list's values"},
      {{"[RF] PROTOCOL=99"}, {}, "[RF] PROTOCOL=99 is not one of the list's values"},
      {{"[RF] PROTOCOL=-1"}, {}, "[RF] PROTOCOL=-1 is not one of the list's values"},
      {{"[RF] AUTO=7"}, {}, "[RF] AUTO=7 is not one of the list's values"},
      {{"[RF] RX_INPUT=256"}, {}, "[RF] RX_INPUT=256 is not one of the list's values"},
      {{"[RF] RX_INPUT=257"}, {}, "[RF] RX_INPUT=257 is not one of the list's values"},
      {{"[ETC] RSSI=5"}, {}, "[ETC] RSSI=5 is not one of the list's values"},
      {{"[ETC] RSSI=256"}, {}, "[ETC] RSSI=256 is not one of the list's values"},
      {{"[ISO] INVENTORY=50"}, {}, OneLineText(214)},
      {{"[ISO2] RF_ON=101"}, {}, OneLineText(231)},
      {{"[ETC] LED_TIME=65535"}, {}, OneLineText(223)},
      // The time-out suits 115,200 bit/s, where the device is now, but not 600, where it goes.
      {{"[HOST] TIMEOUT=52", "[CHANGE_COM] SPEED=600"},
       {"--with-line"},
       "0または7513から16777214まで"},
      {{"[RF] PROTOCOL"}, {}, "[RF] PROTOCOL is missing (--allow-defaults writes its default)"},
      {{"[HOST] RETURN"}, {}, "[HOST] RETURN is missing"},
      {{"[CHANGE_COM] STOP"}, {"--with-line"}, "[CHANGE_COM] STOP is missing"},
      {{"[ID] ID"}, {"--with-id"}, "[ID] ID is missing"},
  };
  for (const Case& c : cases) {
    DeviceModel device;
    CliRig rig(device);
    const std::string file = PathOf("bad.ini");
    std::ofstream(file, std::ios::trunc) << FullFile(c.change);
    std::vector<std::string> args = {"write", file};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    EXPECT_EQ(rig.Run(args), kTagprepUsage) << c.said << "\n" << rig.out.str();
    EXPECT_NE(rig.out.str().find(c.said), std::string::npos) << rig.out.str();
    EXPECT_TRUE(rig.link.sentFrames.empty()) << c.said;
  }
  // The same file with its keys in place is written; --with-line at 600 bit/s takes 7,513.
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("good.ini");
  std::ofstream(file) << FullFile({"[HOST] TIMEOUT=7513", "[CHANGE_COM] SPEED=600"});
  EXPECT_EQ(rig.Run({"write", file, "--with-line"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(device.Line().baud, 600u);
}

TEST_F(TagprepCliTest, AllowDefaultsWritesTheDefaultsOfMissingKeys) {
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("bare.ini");
  std::ofstream(file) << "[BASE]\nINIT_VER=125\n[COM]\nNAME=COM1\n";
  EXPECT_EQ(rig.Run({"write", file}), kTagprepUsage);
  EXPECT_TRUE(rig.link.sentFrames.empty());
  for (const char* key :
       {"[RF] PROTOCOL", "[RF] AUTO", "[ISO] INVENTORY", "[HOST] TIMEOUT", "[ETC] RSSI"})
    EXPECT_NE(rig.out.str().find(std::string(key) + " is missing"), std::string::npos) << key;
  EXPECT_EQ(rig.out.str().find("[CHANGE_COM]"),
            std::string::npos);  // not written without --with-line
  EXPECT_EQ(rig.Run({"write", file, "--allow-defaults"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(device.Setting(kSettingInventoryTimeout), 15u);
}

TEST_F(TagprepCliTest, SilentConversionsAreWarnedBeforeAnythingIsWritten) {
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("conv.ini");
  std::ofstream(file) << FullFile(
      {"[COM] SPEED=12345", "[ETC] LED_TIME=0x10", "[ISO] INVENTORY=12abc"});
  ASSERT_EQ(rig.Run({"write", file}), kTagprepOk) << rig.out.str();
  const std::string out = rig.out.str();
  const std::size_t firstExchange = out.find("RX input write");
  for (const char* w :
       {"warning: [COM] SPEED=12345 read as 115200", "warning: [ETC] LED_TIME=0x10 read as 0",
        "warning: [ISO] INVENTORY=12abc read as 12"}) {
    EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
    EXPECT_LT(out.find(w), firstExchange) << w;
  }
  EXPECT_EQ(device.Setting(kSettingLedHoldTime), 0u);
  EXPECT_EQ(device.Setting(kSettingInventoryTimeout), 12u);
  // Plain values say nothing.
  std::ofstream(file, std::ios::trunc) << FullFile({"[ISO] INVENTORY=012"});
  ASSERT_EQ(rig.Run({"write", file}), kTagprepOk);
  EXPECT_EQ(rig.out.str().find("warning"), std::string::npos) << rig.out.str();
}

TEST_F(TagprepCliTest, AFileThatCannotBeReadSaysSoWithItsPath) {
  DeviceModel device;
  CliRig rig(device);
  const std::string missing = PathOf("nonexistent.ini");
  EXPECT_EQ(rig.Run({"write", missing}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find(OneLineText(264) + missing), std::string::npos) << rig.out.str();
  EXPECT_EQ(rig.out.str().find(Text(207)), std::string::npos);
  EXPECT_TRUE(rig.link.sentFrames.empty());
}

TEST_F(TagprepCliTest, ReadRefusesToStoreACodeOutsideAList) {
  DeviceModel device;
  CliRig rig(device);
  device.replyOverride = [](uint8_t id, uint8_t cmd,
                            const std::vector<uint8_t>& q) -> std::optional<std::string> {
    if (cmd == 0xA8 && !q.empty() && q[0] == kSettingRssiSelection)
      return EncodeResponse(id, cmd, 0, {kSettingRssiSelection, 5});
    if (cmd == 0xA8 && !q.empty() && q[0] == kSettingProtocol)
      return EncodeResponse(id, cmd, 0, {kSettingProtocol, 1, 12});
    return std::nullopt;
  };
  const std::string file = PathOf("read.ini");
  EXPECT_EQ(rig.Run({"read", "--port", "COM1", "--out", file}), kTagprepDeviceError);
  EXPECT_NE(rig.out.str().find("[ETC] RSSI: the device reports 5, which is not in the list"),
            std::string::npos)
      << rig.out.str();
  EXPECT_NE(rig.out.str().find("[RF] PROTOCOL: the device reports 1/12"), std::string::npos);
  EXPECT_NE(rig.out.str().find("RSSI=5"), std::string::npos);  // the read shows its number
  EXPECT_FALSE(fs::exists(file));
}

TEST(TagprepOptions, Usage) {
  TagprepOptions o;
  std::string error;
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"erase"},
      {"read"},
      {"read", "--out", "f.ini", "--baud", "12345"},
      {"read", "--out", "f.ini", "--id", "255"},
      {"read", "--out", "f.ini", "--data", "9"},
      {"read", "--out", "f.ini", "--parity", "mark"},
      {"write"},
      {"write", "f.ini", "--out", "g.ini"},
      {"search", "--id", "3"},
      {"factory", "--with-id"},
  };
  for (const auto& args : bad) EXPECT_FALSE(ParseTagprepOptions(args, o, error)) << error;

  ASSERT_TRUE(
      ParseTagprepOptions({"write", "f.ini", "--port", "COM4", "--baud", "9600", "--data", "7",
                           "--parity", "even", "--stop", "2", "--id", "12", "--with-line"},
                          o, error));
  EXPECT_EQ(o.command, TagprepOptions::Command::kWrite);
  EXPECT_EQ(o.file, "f.ini");
  EXPECT_EQ(*o.port, "COM4");
  EXPECT_EQ(*o.baudPosition, 4);
  EXPECT_EQ(*o.dataBitsPosition, 0);
  EXPECT_EQ(*o.parityPosition, 2);
  EXPECT_EQ(*o.stopBitsPosition, 1);
  EXPECT_EQ(*o.deviceId, 12);
  EXPECT_TRUE(o.withLine);
  EXPECT_FALSE(o.withId);
  ASSERT_TRUE(ParseTagprepOptions({"search", "--low-baud"}, o, error));
  EXPECT_TRUE(o.lowBaud);
}

}  // namespace
