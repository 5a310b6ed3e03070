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
#include "setup_test_support.h"
#include "sim/device_model.h"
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
