#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "cli/tagprep-cli/production_log.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "cli/tagprep-cli/tagprep_runner.h"
#include "protocol/config_commands.h"
#include "setup_test_support.h"
#include "sim/device_bus.h"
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
        [this](const std::function<bool()>& done) { loop.RunUntil(done, 3'600'000'000); }, out,
        ports);
    runner.debugFolder = debugFolder;
    runner.traceToFile = [this](const std::string& path) { traced.push_back(path); };
    runner.clock = [this] { return time; };
    host.onTimer = [&runner](int id) { runner.OnTimer(id); };
    const int code = runner.Run(options);
    host.onTimer = nullptr;
    return code;
  }

  VirtualLoop loop;
  SimLink link;
  VirtualHost host{loop};
  std::ostringstream out;
  std::function<std::vector<std::string>(std::string&)> ports;
  std::string debugFolder = "/nonexistent-tagprep-debug-folder";
  std::vector<std::string> traced;
  std::string time = "2026-12-21T10:00:00+09:00";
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
  EXPECT_EQ(rig.Run({"factory"}), kTagprepUsage);  // no port at all

  device.faults.forcedStatus[0xFC] = 0x0C;
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepDeviceError);
  device.faults.forcedStatus.clear();
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepOk);
  EXPECT_EQ(
      rig.out.str(),
      "factory settings (24): OK\n"
      "the device is now at --port COM1 --id 0 --baud 115200 --data 8 --parity none --stop 1\n");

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

// --- provisioning ---

// CSV as a spreadsheet reads it: fields split at commas outside quotes, "" inside quotes.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t CountOf(const std::vector<std::string>& frames, uint8_t command) {
  std::size_t n = 0;
  for (const std::string& f : frames) {
    const ParsedRequest r = ParseRequest(f);
    if (r.wellFormed && r.command == command) ++n;
  }
  return n;
}

TEST_F(TagprepCliTest, WriteVerifiesByReadingEveryGroupBack) {
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile();
  {
    DeviceModel device;
    CliRig rig(device);
    ASSERT_EQ(rig.Run({"write", file}), kTagprepOk) << rig.out.str();
    EXPECT_NE(rig.out.str().find("verify: every written value read back"), std::string::npos);
    EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA8), 15u);  // every written setting read back
  }
  {
    // A device that stores at most 1,000 for the LED time: the read-back shows it.
    DeviceModel device;
    device.storeClamp[kSettingLedHoldTime] = 1000;
    CliRig rig(device);
    EXPECT_EQ(rig.Run({"write", file}), kTagprepDeviceError) << rig.out.str();
    EXPECT_NE(rig.out.str().find("verify: [ETC] LED_TIME sent 1234, read 1000"), std::string::npos)
        << rig.out.str();
    EXPECT_EQ(rig.out.str().find("every written value read back"), std::string::npos);
    // Without verification nothing is read back, and the difference goes unseen.
    EXPECT_EQ(rig.Run({"write", file, "--no-verify"}), kTagprepOk);
    EXPECT_EQ(rig.out.str().find("verify"), std::string::npos);
  }
  {
    DeviceModel device;
    CliRig rig(device);
    EXPECT_EQ(rig.Run({"write", file, "--no-verify"}), kTagprepOk);
    EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA8), 0u);
  }
}

TEST_F(TagprepCliTest, VerifyAfterIdAndLineChangeReadsAtTheNewConnection) {
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile({"[ID] ID=9", "[CHANGE_COM] SPEED=9600"});
  DeviceModel device;
  CliRig rig(device);
  ASSERT_EQ(rig.Run({"write", file, "--with-id", "--with-line"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(device.DeviceId(), 9);
  EXPECT_EQ(device.Line().baud, 9600u);
  // The read-back went to ID 9 at 9,600 bit/s.
  const ParsedRequest last = ParseRequest(rig.link.sentFrames.back());
  EXPECT_EQ(last.deviceId, 9);
  EXPECT_EQ(last.command, 0xA8);
  EXPECT_EQ(rig.link.HostLine().baud, 9600u);
}

TEST_F(TagprepCliTest, ProductionLogOfThreeDevicesOpensAsASpreadsheet) {
  const std::string file = PathOf("setup.ini");
  const std::string log = PathOf("production.csv");
  std::ofstream(file) << FullFile();
  const char* firmwares[] = {"CVRW-1.05", "CVRW-1.06, rev \"B\"", "=HYPERLINK(1)"};
  for (int i = 0; i < 3; ++i) {
    DeviceConfig config;
    config.firmware = firmwares[i];
    DeviceModel device(config);
    if (i == 2) device.storeClamp[kSettingInventoryTimeout] = 10;  // this one fails verification
    CliRig rig(device);
    rig.time = "2026-12-21T10:00:0" + std::to_string(i) + "+09:00";
    rig.Run({"write", file, "--port", "COM" + std::to_string(i + 1), "--log", log});
  }
  const std::string text = ReadAll(log);
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "UTF-8 byte-order mark";
  const auto rows = ParseCsv(text.substr(3));
  ASSERT_EQ(rows.size(), 4u) << text;  // one header, three rows
  const std::vector<std::string>& header = rows[0];
  EXPECT_EQ(header.front(), "TIME");
  EXPECT_EQ(header.back(), "ERROR");
  for (const auto& row : rows) EXPECT_EQ(row.size(), header.size()) << text;
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(rows[1][column("TIME")], "2026-12-21T10:00:00+09:00");
  EXPECT_EQ(rows[2][column("PORT")], "COM2");
  EXPECT_EQ(rows[1][column("SPEED")], "115200");
  EXPECT_EQ(rows[1][column("DEVICE_ID")], "0");
  EXPECT_EQ(rows[2][column("FIRMWARE")], "CVRW-1.06, rev \"B\"");
  EXPECT_EQ(rows[3][column("FIRMWARE")], "'=HYPERLINK(1)");  // never a formula
  EXPECT_EQ(rows[1][column("LED_TIME")], "1234");
  EXPECT_EQ(rows[1][column("PROTOCOL")], "7");
  EXPECT_EQ(rows[1][column("RESULT")], "OK");
  EXPECT_EQ(rows[1][column("ERROR")], "");
  EXPECT_EQ(rows[3][column("RESULT")], "NG");
  EXPECT_EQ(rows[3][column("ERROR")], "verify: [ISO] INVENTORY sent 12, read 10");
  // Every line of the file ends in CR LF, and no field breaks a line.
  std::size_t lines = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_EQ(text[at - 1], '\r');
    ++lines;
  }
  EXPECT_EQ(lines, 4u);
}

TEST_F(TagprepCliTest, ProductionLogLinesAreQuotedAsCsvNeeds) {
  // The port the user typed and the device's texts are guarded; the program's numbers are not.
  ProductionRecord r;
  r.time = "2026-12-21T16:40:05+09:00";
  r.command = "read";
  r.port = "=3*4";
  r.speed = "-1";
  r.firmware = "1.05\"\r\n@x,y";
  r.result = "NG";
  r.error = "-stalled";
  const std::string line = ProductionLogLine(r);
  EXPECT_EQ(line.substr(0, line.find(",\"1.05")), "2026-12-21T16:40:05+09:00,read,'=3*4,-1,,,,");
  EXPECT_NE(line.find(",\"1.05\"\"  @x,y\","), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 15), ",NG,'-stalled\r\n");
  // A log that cannot be written fails the run, the device's work notwithstanding.
  DeviceModel device;
  CliRig rig(device);
  fs::create_directories(PathOf("folder.csv"));
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1", "--log", PathOf("folder.csv")}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find("not a regular file"), std::string::npos) << rig.out.str();
}

TEST_F(TagprepCliTest, TraceFromDebugIniOrTheCommandLine) {
  DeviceModel device;
  CliRig rig(device);
  rig.debugFolder = dir_.string();
  std::ofstream(PathOf("debug.ini")) << "[DEBUG]\nLOG=1\nPATH=" << PathOf("logs") << "\n";
  ASSERT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepOk);
  EXPECT_TRUE(rig.link.traceEnabled);
  EXPECT_EQ(rig.link.traceFolder, PathOf("logs"));
  EXPECT_TRUE(rig.traced.empty());

  DeviceModel other;
  CliRig rig2(other);
  ASSERT_EQ(rig2.Run({"factory", "--port", "COM1", "--trace", PathOf("t.log")}), kTagprepOk);
  EXPECT_EQ(rig2.traced, std::vector<std::string>{PathOf("t.log")});
  EXPECT_FALSE(rig2.link.traceEnabled);  // no rs485.log of the engine's besides
}

// A trace or a production log that is no file to append to (a folder here; FIFOs and devices in
// tests/reliability) is refused with its reason before the device is touched, and so is a log
// nobody may write, even for root, as a whole-file save refuses it.
TEST_F(TagprepCliTest, TracesAndLogsThatAreNoWritableFilesAreRefused) {
  fs::create_directories(PathOf("logs/rs485.log"));
  std::ofstream(PathOf("ro.csv")) << "kept";
  fs::permissions(PathOf("ro.csv"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::vector<std::string> args;
    bool traceFromDebugIni;
    const char* why;
  } cases[] = {
      {{"factory", "--port", "COM1"}, true, "the trace cannot be written: "},
      {{"factory", "--port", "COM1", "--trace", PathOf("logs")}, false, "(a folder)"},
      {{"factory", "--port", "COM1", "--log", PathOf("ro.csv")}, false, "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeviceModel device;
    CliRig rig(device);
    rig.debugFolder = dir_.string();
    std::ofstream(PathOf("debug.ini"))
        << "[DEBUG]\nLOG=" << (c.traceFromDebugIni ? 1 : 0) << "\nPATH=" << PathOf("logs") << "\n";
    EXPECT_EQ(rig.Run(c.args), kTagprepUsage);
    EXPECT_NE(rig.out.str().find(c.why), std::string::npos) << rig.out.str();
  }
  std::ifstream in(PathOf("ro.csv"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  fs::permissions(PathOf("ro.csv"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(TagprepCliTest, WithoutPortTheAdapterOrAClearErrorNeverTheFirstPort) {
  DeviceModel device;
  CliRig rig(device);
  rig.ports = [](std::string& adapter) {
    adapter.clear();
    return std::vector<std::string>{"COM1", "COM4"};
  };
  EXPECT_EQ(rig.Run({"factory"}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find("no --port given and the USB adapter's port was not found; ports "
                               "present: COM1, COM4"),
            std::string::npos)
      << rig.out.str();
  EXPECT_TRUE(rig.link.openedPorts.empty());
  rig.ports = [](std::string& adapter) {
    adapter = "COM4";
    return std::vector<std::string>{"COM1", "COM4"};
  };
  EXPECT_EQ(rig.Run({"factory"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(rig.link.openedPorts, std::vector<std::string>{"COM4"});
}

// Three devices on one line.
struct BusRig {
  BusRig() {
    for (uint8_t id : {3, 7, 12}) {
      DeviceConfig c;
      c.deviceId = id;
      c.firmware = "CVRW-" + std::to_string(id);
      c.seed = id;
      devices.push_back(std::make_unique<DeviceModel>(c));
    }
    std::vector<DeviceModel*> all;
    for (auto& d : devices) all.push_back(d.get());
    bus = std::make_unique<DeviceBus>(all);
    rig = std::make_unique<CliRig>(*devices.front());
    rig->link.bus = bus.get();
  }
  std::vector<std::unique_ptr<DeviceModel>> devices;
  std::unique_ptr<DeviceBus> bus;
  std::unique_ptr<CliRig> rig;
};

TEST_F(TagprepCliTest, SurveyFindsExactlyTheDevicesOfTheBus) {
  BusRig bus;
  CliRig& rig = *bus.rig;
  ASSERT_EQ(rig.Run({"survey", "--port", "COM1"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(rig.out.str(),
            "device 3: firmware=CVRW-3\n"
            "device 7: firmware=CVRW-7\n"
            "device 12: firmware=CVRW-12\n"
            "3 devices answered at 115200 bit/s, 8 data bits, none parity, 1 stop bit (IDs 0 to "
            "254)\n");
  EXPECT_EQ(CountOf(rig.link.sentFrames, 0xFF), 255u);  // each ID asked once
  EXPECT_EQ(ParseRequest(rig.link.sentFrames.front()).deviceId, 0);
  EXPECT_EQ(ParseRequest(rig.link.sentFrames.back()).deviceId, 254);

  EXPECT_EQ(rig.Run({"survey", "--port", "COM1", "--from", "4", "--to", "6"}), kTagprepNoDevice);
  EXPECT_NE(rig.out.str().find("0 devices answered"), std::string::npos);
  // At another line setting nobody answers.
  EXPECT_EQ(rig.Run({"survey", "--port", "COM1", "--baud", "9600", "--to", "20"}),
            kTagprepNoDevice);
}

TEST_F(TagprepCliTest, IdChangeAddressedToAKnownIdOnABusOfSeveral) {
  BusRig bus;
  CliRig& rig = *bus.rig;
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile({"[ID] ID=77"});
  // The program's ID change asks the broadcast ID: every device answers, the answers collide,
  // and nothing is changed.
  EXPECT_EQ(rig.Run({"write", file, "--port", "COM1", "--id", "3", "--with-id", "--no-verify"}),
            kTagprepNoDevice);
  EXPECT_EQ(bus.devices[0]->DeviceId(), 3);
  EXPECT_FALSE(rig.link.receivedLines.empty());
  EXPECT_FALSE(rig.link.receivedLines.back().valid);

  rig.link.sentFrames.clear();
  ASSERT_EQ(rig.Run({"write", file, "--port", "COM1", "--id", "3", "--new-id", "5"}), kTagprepOk)
      << rig.out.str();
  EXPECT_EQ(bus.devices[0]->DeviceId(), 5);
  EXPECT_EQ(bus.devices[1]->DeviceId(), 7);
  EXPECT_EQ(bus.devices[2]->DeviceId(), 12);
  std::vector<uint8_t> idQueryTargets;
  for (const std::string& f : rig.link.sentFrames) {
    const ParsedRequest r = ParseRequest(f);
    if (r.command == 0xE0) idQueryTargets.push_back(r.deviceId);
  }
  EXPECT_EQ(idQueryTargets, std::vector<uint8_t>{3});
  EXPECT_NE(rig.out.str().find("device ID change (13): OK ID=5"), std::string::npos);
  EXPECT_NE(rig.out.str().find("verify: every written value read back"), std::string::npos);

  // Nobody at the ID given: nothing changes.
  EXPECT_EQ(rig.Run({"write", file, "--port", "COM1", "--id", "3", "--new-id", "9"}),
            kTagprepNoDevice);
  EXPECT_EQ(bus.devices[0]->DeviceId(), 5);
}

TEST(TagprepOptions, HelpListsEverySubcommandOptionAndExitCode) {
  TagprepOptions o;
  std::string error;
  ASSERT_TRUE(ParseTagprepOptions({"--help"}, o, error));
  EXPECT_EQ(o.command, TagprepOptions::Command::kHelp);
  ASSERT_TRUE(ParseTagprepOptions({"write", "f.ini", "-h"}, o, error));
  EXPECT_EQ(o.command, TagprepOptions::Command::kHelp);
  const std::string usage = TagprepUsage();
  for (const char* word :
       {"read",       "write",     "factory",  "search",      "survey",           "--help",
        "--port",     "--baud",    "--data",   "--parity",    "--stop",           "--id",
        "--out",      "--with-id", "--new-id", "--with-line", "--allow-defaults", "--no-verify",
        "--low-baud", "--from",    "--to",     "--log",       "--trace",          "exit: 0",
        "1 ",         "2 ",        "3 "})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  const std::vector<std::vector<std::string>> bad = {
      {"write", "f.ini", "--new-id", "5"},  // whose ID?
      {"write", "f.ini", "--id", "3", "--new-id", "5", "--with-id"},
      {"write", "f.ini", "--id", "3", "--new-id", "255"},
      {"survey", "--from", "9", "--to", "3"},
      {"survey", "--id", "3"},
      {"survey", "--to", "255"},
      {"search", "--log", "x.csv"},
      {"read", "--out", "f.ini", "--no-verify"},
  };
  for (const auto& args : bad) EXPECT_FALSE(ParseTagprepOptions(args, o, error)) << args[0];
  ASSERT_TRUE(ParseTagprepOptions({"survey", "--port", "COM3", "--baud", "9600", "--from", "1",
                                   "--to", "20", "--trace", "t.log"},
                                  o, error))
      << error;
  EXPECT_EQ(o.from, 1);
  EXPECT_EQ(o.to, 20);
  EXPECT_EQ(o.traceFile, "t.log");
  ASSERT_TRUE(ParseTagprepOptions(
      {"write", "f.ini", "--id", "3", "--new-id", "5", "--log", "p.csv", "--no-verify"}, o, error));
  EXPECT_EQ(*o.newId, 5);
  EXPECT_FALSE(o.verify);
  EXPECT_EQ(o.logFile, "p.csv");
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
