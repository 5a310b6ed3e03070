/*
 * Runs the tagprep command line in process against simulated devices and checks exit codes,
 * printed text, frames sent, device state and files left on disk. A typical test builds a
 * DeviceModel, hands it to a CliRig, calls Run with the arguments as typed and then looks at the
 * rig's output, its link and the device. Run starts with fresh output text, but the link's
 * recorded frames and ports and the device's state carry over between runs of one rig, so tests
 * that count frames clear them first. The fixture supplies a scratch folder for each test, and
 * small helpers build settings files, split CSV and count frames. Tests of the option parser, the
 * log line and the time format call those functions directly, without a rig.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.h"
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
  // The device is taken by reference and belongs to the caller; the tests declare it before the
  // rig, so it is destroyed after the rig.
  explicit CliRig(DeviceModel& device) : link(loop, device, 300) {}

  // Parses the arguments and runs the command to its end on the virtual loop, returning the exit
  // code. A new TagprepRunner is made for each call, while loop, link and host live on, so a
  // second Run meets the device as the first one left it. When parsing fails, the parser's message
  // is dropped and out keeps the text of the run before; a test that expects a parse failure
  // should therefore check the code and not the text.
  int Run(const std::vector<std::string>& args) {
    TagprepOptions options;
    std::string error;
    if (!ParseTagprepOptions(args, options, error)) return kTagprepUsage;
    out.str("");
    // Waiting means running the virtual loop until the condition holds, so timeouts and device
    // delays pass without real waiting. The task poster feeds the same loop, which keeps the whole
    // run on one thread.
    TagprepRunner runner(
        host, link, [this](std::function<void()> task) { loop.Post(std::move(task)); },
        [this](const std::function<bool()>& done) { loop.RunUntil(done, 3'600'000'000); }, out,
        ports);
    // The rig's hooks are handed to the runner here, on each call, so a test has to set
    // debugFolder, ports, interrupted and onWaitForUnit before it calls Run.
    runner.debugFolder = debugFolder;
    // Records the path alone and creates no file, so a test can see that a trace was asked for and
    // where.
    runner.traceToFile = [this](const std::string& path) { traced.push_back(path); };
    // Reads the member when the clock is asked, which gives log rows a fixed time that a test can
    // compare exactly.
    runner.clock = [this] { return time; };
    runner.in = &in;
    runner.interrupted = interrupted;
    runner.onWaitForUnit = onWaitForUnit;
    // The host outlives the runner, and this callback holds a reference to the runner on the
    // stack. It has to be cleared once Run returns, or a timer firing in a later run would reach a
    // destroyed object.
    host.onTimer = [&runner](int id) { runner.OnTimer(id); };
    const int code = runner.Run(options);
    host.onTimer = nullptr;
    return code;
  }

  // Members are built in the order declared: link and host both take loop in their construction,
  // so loop must stay ahead of them.
  VirtualLoop loop;
  SimLink link;
  VirtualHost host{loop};
  std::ostringstream out;
  // Stands for the machine's port list: the return value holds the ports present, and the string
  // argument receives the USB adapter's port or stays empty when none was found. Left unset by
  // default.
  std::function<std::vector<std::string>(std::string&)> ports;
  // A folder that is not there, so no debug.ini of the machine running the tests can switch
  // tracing on. Tests about debug.ini point this at their own folder.
  std::string debugFolder = "/nonexistent-tagprep-debug-folder";
  std::vector<std::string> traced;
  std::string time = "2026-12-21T10:00:00+09:00";
  std::istringstream in;  // the line mode's serials
  std::function<bool()> interrupted;
  std::function<void(bool)> onWaitForUnit;

  // Gives the last printed line without its line break: "a\nPASS\n" loses the final break and
  // yields "PASS". With no break left, rfind returns npos, and adding 1 wraps to 0, so the whole
  // text is returned.
  std::string LastLine() const {
    std::string text = out.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
};

// Gives a test an empty folder of its own and removes it afterwards, also when an assertion has
// ended the test early.
class TagprepCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so differently named tests running at the same time in
    // separate processes do not delete each other's files.
    dir_ = fs::temp_directory_path() /
           ("tagprep-cli-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed never reached TearDown; its leftovers would otherwise be taken for
    // this run's output.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Folds a message of several lines into one, the form in which the tool prints the program's own
// messages below its English line.
std::string OneLine(std::string t) {
  for (char& c : t)
    if (c == '\n') c = ' ';
  return t;
}

// The fifteen setting numbers compared between two devices. The tests below expect the same number
// of 0xA8 frames when a full file is read back, one per setting.
constexpr uint8_t kSettings[] = {0, 1, 2, 3, 4, 5, 17, 18, 24, 28, 32, 33, 34, 48, 49};

// Carries settings from device A through a file into device B. Values that differ from the factory
// state matter here: with factory values, B would match A even if the write did nothing.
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
  // No connection options are given, so the port, the speed of 9600 and the ID 3 come from the
  // file, and they match how device A was configured.
  ASSERT_EQ(rigA.Run({"write", setup}), kTagprepOk) << rigA.out.str();
  // Shows that the write really reached the device, TIMEOUT=482 landing in setting 4, before A is
  // used as the source.
  EXPECT_EQ(a.Setting(4), 482u);

  const std::string file = PathOf("a.ini");
  // A read has no settings file to take the connection from, so it is spelled out on the command
  // line.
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
  // The file came from a device with ID 3 at 9600, yet B keeps ID 0 here: a plain write copies the
  // settings and leaves the ID and the line alone. That is also why the next write can use the
  // same connection options again.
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
  // The ID change (13) alters how the device must be addressed, so it has to come after the
  // settings write printed as 23; step 14 follows it in turn. Positions in the output stand for
  // the order of the exchanges.
  EXPECT_LT(out.find("(23): OK(WR)"), out.find("(13): OK"));
  EXPECT_LT(out.find("(13): OK"), out.find("(14): OK"));
}

// Walks one rig through the exit codes. The steps depend on their order: the first check of
// sentFrames holds because nothing has been sent yet, and later checks clear the list first.
TEST_F(TagprepCliTest, ExitCodes) {
  DeviceModel device;
  CliRig rig(device);
  const std::string bad = PathOf("bad.ini");
  std::ofstream(bad) << "[BASE]\nINIT_VER=125\n[COM]\nNAME=COM1\n[HOST]\nDUMMY=40\n";
  // DUMMY may be at most 32, so 40 is refused while the file is checked, before any frame goes
  // out.
  EXPECT_EQ(rig.Run({"write", bad}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find("[HOST] DUMMY=40: outside 0 to 32"), std::string::npos)
      << rig.out.str();
  EXPECT_TRUE(rig.link.sentFrames.empty());

  const std::string old = PathOf("old.ini");
  std::ofstream(old) << "[BASE]\nINIT_VER=109\n";
  // An INIT_VER of 109 is refused as a usage error although a port is given, so the cause lies in
  // the file and not in the connection.
  EXPECT_EQ(rig.Run({"write", old, "--port", "COM1"}), kTagprepUsage);

  // The device sits at ID 0, so nobody answers for 9. A silent device and a port that does not
  // open share the exit code kTagprepNoDevice.
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1", "--id", "9"}), kTagprepNoDevice);
  rig.link.failingPorts.insert("COM7");
  EXPECT_EQ(rig.Run({"factory", "--port", "COM7"}), kTagprepNoDevice);
  EXPECT_EQ(rig.Run({"factory"}), kTagprepUsage);  // no port at all

  // The device answers command 0xFC with a status other than success. An answer that reports an
  // error gives kTagprepDeviceError, in contrast to no answer at all.
  device.faults.forcedStatus[0xFC] = 0x0C;
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepDeviceError);
  device.faults.forcedStatus.clear();
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1"}), kTagprepOk);
  // Compares the whole output, which fixes the wording, the order of the lines and the fact that
  // nothing else is printed.
  EXPECT_EQ(
      rig.out.str(),
      "connection: port COM1 (--port), line 115200 8 none 1 (the defaults), device ID 0 (the "
      "default)\n"
      "factory settings (24): OK\n"
      "the device is now at --port COM1 --id 0 --baud 115200 --data 8 --parity none --stop 1\n"
      "PASS\n");

  // A read-only file is not replaced by a read, and the device is not read first.
  const std::string readOnly = PathOf("ro.ini");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // permissions are taken away.
  std::ofstream(readOnly) << "kept";
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The factory and search runs share this link; without the clearing, their frames would make the
  // emptiness check below fail.
  rig.link.sentFrames.clear();
  EXPECT_EQ(rig.Run({"read", "--port", "COM1", "--out", readOnly}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find(readOnly + ": cannot be written"), std::string::npos)
      << rig.out.str();
  EXPECT_TRUE(rig.link.sentFrames.empty());
  std::string content;
  std::getline(std::ifstream(readOnly), content);
  EXPECT_EQ(content, "kept");
  // Write permission is given back so that the fixture can remove the folder on systems that
  // refuse to delete read-only files.
  fs::permissions(readOnly, fs::perms::owner_write, std::filesystem::perm_options::add);

  EXPECT_EQ(rig.Run({"search", "--port", "COM1"}), kTagprepOk);
  EXPECT_NE(rig.out.str().find("found --port COM1 --id 0 --baud 115200 --data 8 --parity none"),
            std::string::npos)
      << rig.out.str();
  // An optional that holds an empty text means the device stays silent. That differs from nullopt,
  // which leaves the answer to the model, as a later test uses it.
  device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");
  };
  EXPECT_EQ(rig.Run({"search", "--port", "COM1"}), kTagprepNoDevice);
  EXPECT_EQ(rig.Run({"read", "--port", "COM1", "--out", PathOf("x.ini")}), kTagprepNoDevice);
  // A read that gets no answer must leave no file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(PathOf("x.ini")));
}

// A complete initial-settings file; `change` replaces or adds lines ("[SECTION] KEY=value", or
// "[SECTION] KEY" alone to drop the key).
std::string FullFile(const std::vector<std::string>& change = {}) {
  // Groups of lines in the order they are written out. The values are valid together, so a test
  // that changes one of them knows which value caused a refusal.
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
  // Splits a change into section, key and line. "[RF] PROTOCOL=12" gives section "RF", rest
  // "PROTOCOL=12" after skipping the bracket and the space, and key "PROTOCOL". Without "=", find
  // returns npos and the key is the whole rest. A section name that is not in the table changes
  // nothing.
  for (const std::string& c : change) {
    const std::string section = c.substr(1, c.find(']') - 1);
    const std::string rest = c.substr(c.find(']') + 2);
    const std::string key = rest.substr(0, rest.find('='));
    for (auto& [name, lines] : sections) {
      if (name != section) continue;
      // The old line is removed before the new one is added, so a key never appears twice; the
      // changed key moves to the end of its section.
      std::erase_if(lines, [&](const std::string& l) { return l.substr(0, l.find('=')) == key; });
      // A change without "=" stops after the removal, which is how a test makes a key missing.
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

// Each case spoils one thing in an otherwise valid file and expects its own message. A refusal has
// to come before the port is opened, because a half-written device is worse than an untouched one.
TEST_F(TagprepCliTest, AFileWithAnyBadValueIsRefusedWithNothingSent) {
  struct Case {
    // change goes to FullFile, extraArgs follow the file name on the command line, and said is a
    // piece of the expected output, so it may leave out the end of a message.
    std::vector<std::string> change;
    std::vector<std::string> extraArgs;
    std::string said;
  };
  // The values sit just past a limit or would turn into a valid one if cut to 8 bits: 256 would
  // become 0 and 257 would become 1. The check therefore has to look at the full number. Cases for
  // [ID] and [CHANGE_COM] need --with-id or --with-line, since those sections matter only when
  // they are to be written.
  const Case cases[] = {
      {{"[RF] PROTOCOL=12"}, {}, "[RF] PROTOCOL=12: not one of the list's values (0 to 9)"},
      {{"[RF] PROTOCOL=99"}, {}, "[RF] PROTOCOL=99: not one of the list's values"},
      {{"[RF] PROTOCOL=-1"}, {}, "[RF] PROTOCOL=-1: not one of the list's values"},
      {{"[RF] AUTO=7"}, {}, "[RF] AUTO=7: not one of the list's values (0 or 1)"},
      {{"[RF] RX_INPUT=256"}, {}, "[RF] RX_INPUT=256: not one of the list's values"},
      {{"[RF] RX_INPUT=257"}, {}, "[RF] RX_INPUT=257: not one of the list's values"},
      {{"[ETC] RSSI=5"}, {}, "[ETC] RSSI=5: not one of the list's values"},
      {{"[ETC] RSSI=256"}, {}, "[ETC] RSSI=256: not one of the list's values"},
      {{"[ISO] INVENTORY=50"}, {}, "[ISO] INVENTORY=50: outside 1 to 20"},
      {{"[ISO2] RF_ON=101"}, {}, "[ISO2] RF_ON=101: outside 0 to 100"},
      {{"[ETC] LED_TIME=65535"}, {}, "[ETC] LED_TIME=65535: outside 0 to 65534"},
      {{"[ID] ID=255"}, {"--with-id"}, "[ID] ID=255: outside 0 to 254"},
      // The file's device ID is the device addressed: its low 8 bits would reach device 44.
      {{"[BASE] ID=300"},
       {},
       "[BASE] ID=300: outside 0 to 254 (its low 8 bits would address device 44)"},
      {{"[BASE] ID=-1"}, {}, "[BASE] ID=-1: outside 0 to 254"},
      // The time-out suits 115,200 bit/s, where the device is now, but not 600, where it goes.
      {{"[HOST] TIMEOUT=52", "[CHANGE_COM] SPEED=600"},
       {"--with-line"},
       "[HOST] TIMEOUT=52: neither 0 nor 7513 to 16777214 at 600 bit/s"},
      {{"[RF] PROTOCOL"}, {}, "[RF] PROTOCOL: missing (--allow-defaults takes its default)"},
      {{"[HOST] RETURN"}, {}, "[HOST] RETURN: missing"},
      {{"[CHANGE_COM] STOP"}, {"--with-line"}, "[CHANGE_COM] STOP: missing"},
      {{"[ID] ID"}, {"--with-id"}, "[ID] ID: missing"},
  };
  // A new device and rig for each case, so the empty frame and port lists speak for this case
  // alone.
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
    EXPECT_TRUE(rig.link.openedPorts.empty()) << c.said;
  }
  {
    // Every failing value of the file in one run, not the first of each group.
    DeviceModel device;
    CliRig rig(device);
    const std::string file = PathOf("many.ini");
    // Five bad values spread over the ISO, HOST and BASE sections; the summary has to count all
    // five, so checking cannot stop at the first section that fails.
    std::ofstream(file) << FullFile({"[ISO] ALL=0", "[ISO] EOF_WAIT=30", "[HOST] WAIT=7000",
                                     "[HOST] IDLE=2501", "[BASE] ID=300"});
    EXPECT_EQ(rig.Run({"write", file}), kTagprepUsage);
    const std::string out = rig.out.str();
    for (const char* said : {"[ISO] ALL=0: outside 1 to 20", "[ISO] EOF_WAIT=30: outside 1 to 20",
                             "[HOST] WAIT=7000: outside 0 to 6250",
                             "[HOST] IDLE=2501: outside 0 to 2500", "[BASE] ID=300: outside"})
      EXPECT_NE(out.find(file + ": " + said), std::string::npos) << said << "\n" << out;
    EXPECT_TRUE(out.ends_with("FAIL: " + file + ": 5 values refused; nothing was sent\n")) << out;
    EXPECT_TRUE(rig.link.sentFrames.empty());
  }
  // The same file with its keys in place is written; --with-line at 600 bit/s takes 7,513.
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("good.ini");
  // 7513 is the lowest time-out allowed at 600 bit/s, as the message for TIMEOUT=52 says, so this
  // also tests that the limit itself is accepted.
  std::ofstream(file) << FullFile({"[HOST] TIMEOUT=7513", "[CHANGE_COM] SPEED=600"});
  EXPECT_EQ(rig.Run({"write", file, "--with-line"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(device.Line().baud, 600u);
}

// A nearly empty file is refused at first, and the same file is written once the option allows
// defaults. The refusal has to name the missing keys, so that nobody writes defaults without
// knowing it.
TEST_F(TagprepCliTest, AllowDefaultsWritesTheDefaultsOfMissingKeys) {
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("bare.ini");
  // Just the version and the port name: enough to recognise the file and to find the device, with
  // every setting missing.
  std::ofstream(file) << "[BASE]\nINIT_VER=125\n[COM]\nNAME=COM1\n";
  EXPECT_EQ(rig.Run({"write", file}), kTagprepUsage);
  EXPECT_TRUE(rig.link.sentFrames.empty());
  for (const char* key :
       {"[RF] PROTOCOL", "[RF] AUTO", "[ISO] INVENTORY", "[HOST] TIMEOUT", "[ETC] RSSI"})
    EXPECT_NE(rig.out.str().find(std::string(key) + ": missing"), std::string::npos) << key;
  EXPECT_EQ(rig.out.str().find("[CHANGE_COM]"),
            std::string::npos);  // not written without --with-line
  EXPECT_EQ(rig.Run({"write", file, "--allow-defaults"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(device.Setting(kSettingInventoryTimeout), 15u);
  // Every default is said before the first frame goes out.
  const std::string out = rig.out.str();
  // "RX input write" labels the first exchange in the output, so text found at a smaller position
  // was printed before it.
  const std::size_t firstExchange = out.find("RX input write");
  for (const char* said : {"default: [RF] PROTOCOL is missing, writes 0 (IDLE)",
                           "default: [RF] AUTO is missing, writes 0 (OFF)",
                           "default: [ISO] INVENTORY is missing, writes 15",
                           "default: [ETC] LED_TIME is missing, writes 250"}) {
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    EXPECT_LT(out.find(said), firstExchange) << said;
  }
}

// Some values are not refused but read as something else. The run goes on and succeeds, so the
// warning is the one sign the user gets and must come before the first write.
TEST_F(TagprepCliTest, SilentConversionsAreWarnedBeforeAnythingIsWritten) {
  DeviceModel device;
  CliRig rig(device);
  const std::string file = PathOf("conv.ini");
  // Three ways a value changes silently: 12345 is no speed of the list and becomes 115200, 0x10 is
  // read up to the "x" and gives 0, and 12abc is read up to the "a" and gives 12.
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
  // 012 is the decimal number 12 with a leading zero; the value is unchanged, so no warning is
  // due.
  ASSERT_EQ(rig.Run({"write", file}), kTagprepOk);
  EXPECT_EQ(rig.out.str().find("warning"), std::string::npos) << rig.out.str();
}

TEST_F(TagprepCliTest, AFileThatCannotBeReadSaysSoWithItsPath) {
  DeviceModel device;
  CliRig rig(device);
  const std::string missing = PathOf("nonexistent.ini");
  EXPECT_EQ(rig.Run({"write", missing}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find(missing + ": the file cannot be read"), std::string::npos)
      << rig.out.str();
  EXPECT_TRUE(rig.link.sentFrames.empty());
}

// A read that meets a code the file format has no entry for must not save it, since a later write
// of that file would be refused. The user still sees the number reported.
TEST_F(TagprepCliTest, ReadRefusesToStoreACodeOutsideAList) {
  DeviceModel device;
  CliRig rig(device);
  // Falsifies the answers for two settings and returns nullopt for the others, which leaves those
  // to the model. The RSSI answer carries the setting number and the value 5; the protocol answer
  // carries two value bytes, 1 and 12, printed as 1/12.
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
  // The other settings were read without trouble, yet no partial file is left.
  EXPECT_FALSE(fs::exists(file));
}

// --- provisioning ---

// CSV as a spreadsheet reads it: fields split at commas outside quotes, "" inside quotes.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one open row. A row ends at a CR LF outside quotes; a lone CR or LF counts as text
  // of the field, so a line ended wrongly shows up as a wrong number of rows or columns.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tested before the closing one. In "a""b" the second quote is
      // followed by another, so one quote is added and both are skipped; the field becomes a"b.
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
  // The CR LF at the end of the text has opened a row that never gets a field; it is dropped, so
  // "a,b\r\n" gives one row and not two. An empty text gives no rows.
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

// Binary mode keeps the byte-order mark and the CR LF pairs as they are on disk, which the log
// checks and the SHA-256 comparisons depend on. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the well-formed requests that carry this command; a frame that does not parse is left out
// and not reported.
std::size_t CountOf(const std::vector<std::string>& frames, uint8_t command) {
  std::size_t n = 0;
  for (const std::string& f : frames) {
    const ParsedRequest r = ParseRequest(f);
    if (r.wellFormed && r.command == command) ++n;
  }
  return n;
}

// Compares three runs: a device that keeps what it is sent, one that keeps something else, and one
// that is not read back at all.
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
    // The file sends 1234, the device keeps 1000 and still accepts the write. Reading back is what
    // reveals the difference.
    device.storeClamp[kSettingLedHoldTime] = 1000;
    CliRig rig(device);
    EXPECT_EQ(rig.Run({"write", file}), kTagprepDeviceError) << rig.out.str();
    EXPECT_NE(rig.out.str().find("verify: [ETC] LED_TIME sent 1234, read 1000"), std::string::npos)
        << rig.out.str();
    EXPECT_EQ(rig.out.str().find("every written value read back"), std::string::npos);
    // Without verification nothing is read back, and the difference goes unseen.
    EXPECT_EQ(rig.Run({"write", file, "--no-verify"}), kTagprepOk);
    EXPECT_NE(rig.out.str().find("verify: skipped"), std::string::npos);
  }
  {
    DeviceModel device;
    CliRig rig(device);
    EXPECT_EQ(rig.Run({"write", file, "--no-verify"}), kTagprepOk);
    // With verification off there is no 0xA8 frame, which shows that the reads counted above come
    // from the verification and not from the write.
    EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA8), 0u);
  }
}

// The device moves from ID 0 at 115,200 bit/s to ID 9 at 9,600 in the middle of the run. A
// read-back sent to the old connection would find nobody and fail a good unit.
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
  // The host's side of the link has to change its speed as well, or it could not hear the device
  // after the change.
  EXPECT_EQ(rig.link.HostLine().baud, 9600u);
}

// Three separate runs append to one log. The test reads the file as a spreadsheet would and checks
// the header, the columns, the quoting and the protection against text that a spreadsheet would
// calculate.
TEST_F(TagprepCliTest, ProductionLogOfThreeDevicesOpensAsASpreadsheet) {
  const std::string file = PathOf("setup.ini");
  const std::string log = PathOf("production.csv");
  std::ofstream(file) << FullFile();
  // The second text holds a comma and quotes, which need CSV quoting; the third begins with "=",
  // which a spreadsheet would take for a formula.
  const char* firmwares[] = {"CVRW-1.05", "CVRW-1.06, rev \"B\"", "=HYPERLINK(1)"};
  for (int i = 0; i < 3; ++i) {
    DeviceConfig config;
    config.firmware = firmwares[i];
    DeviceModel device(config);
    if (i == 2) device.storeClamp[kSettingInventoryTimeout] = 10;  // this one fails verification
    CliRig rig(device);
    rig.time = "2026-12-21T10:00:0" + std::to_string(i) + "+09:00";
    // The exit code is not checked here because the third run is meant to fail; the RESULT column
    // shows the outcome of each run instead.
    rig.Run({"write", file, "--port", "COM" + std::to_string(i + 1), "--log", log, "--station",
             "ST-2", "--operator", "山田", "--serial",
             i == 1 ? "=SN-0002" : "SN-000" + std::to_string(i + 1)});
  }
  const std::string text = ReadAll(log);
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "UTF-8 byte-order mark";
  // Skips the three bytes of the byte-order mark, which would otherwise become part of the first
  // column's name.
  const auto rows = ParseCsv(text.substr(3));
  ASSERT_EQ(rows.size(), 4u) << text;  // one header, three rows
  const std::vector<std::string>& header = rows[0];
  EXPECT_EQ(header.front(), "TIME");
  EXPECT_EQ(header.back(), "SERIAL");
  // The older columns keep their places; the new ones follow ERROR.
  const auto errorAt = std::find(header.begin(), header.end(), "ERROR");
  ASSERT_NE(errorAt, header.end());
  EXPECT_EQ(*(errorAt + 1), "VERIFIED");
  EXPECT_EQ(*(errorAt + 2), "READ_RX_INPUT");
  for (const auto& row : rows) EXPECT_EQ(row.size(), header.size()) << text;
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(rows[1][column("TIME")], "2026-12-21T10:00:00+09:00");
  EXPECT_EQ(rows[2][column("PORT")], "COM2");
  EXPECT_EQ(rows[1][column("SPEED")], "115200");
  EXPECT_EQ(rows[1][column("DEVICE_ID")], "0");
  EXPECT_EQ(rows[2][column("FIRMWARE")], "CVRW-1.06, rev \"B\"");
  // The leading apostrophe makes a spreadsheet show the cell as text.
  EXPECT_EQ(rows[3][column("FIRMWARE")], "'=HYPERLINK(1)");  // never a formula
  EXPECT_EQ(rows[1][column("LED_TIME")], "1234");
  EXPECT_EQ(rows[1][column("PROTOCOL")], "7");
  EXPECT_EQ(rows[1][column("RESULT")], "OK");
  EXPECT_EQ(rows[1][column("ERROR")], "");
  EXPECT_EQ(rows[3][column("RESULT")], "NG");
  EXPECT_EQ(rows[3][column("ERROR")], "verify: [ISO] INVENTORY sent 12, read 10");
  // What was read back beside what was sent, and who, where, what with.
  EXPECT_EQ(rows[1][column("VERIFIED")], "yes");
  EXPECT_EQ(rows[3][column("VERIFIED")], "no");
  // The column named after the setting holds what was sent, and the one with the READ_ prefix
  // holds what came back, so a failed unit's row shows both 12 and 10.
  EXPECT_EQ(rows[3][column("INVENTORY")], "12");
  EXPECT_EQ(rows[3][column("READ_INVENTORY")], "10");
  EXPECT_EQ(rows[1][column("READ_LED_TIME")], "1234");
  EXPECT_EQ(rows[1][column("READ_NEW_ID")], "");  // no ID change asked
  EXPECT_EQ(rows[1][column("TOOL_VERSION")], "1.0.2.5");
  EXPECT_EQ(rows[1][column("SETTINGS_FILE")], file);
  // The digest covers the file's exact bytes, so a row can later be matched to the settings file
  // that was used.
  EXPECT_EQ(rows[1][column("SETTINGS_SHA256")], Sha256Hex(ReadAll(file)));
  EXPECT_EQ(rows[2][column("STATION")], "ST-2");
  EXPECT_EQ(rows[2][column("OPERATOR")], "山田");
  EXPECT_EQ(rows[1][column("SERIAL")], "SN-0001");
  EXPECT_EQ(rows[2][column("SERIAL")], "'=SN-0002");  // scanned text is never a formula
  EXPECT_FALSE(rows[1][column("DURATION_MS")].empty());
  EXPECT_GT(std::stoi(rows[1][column("DURATION_MS")]), 0);
  // Every line of the file ends in CR LF, and no field breaks a line.
  std::size_t lines = 0;
  // The byte-order mark fills the first three bytes, so there is a character before the first line
  // break to look at. Four breaks match one header and three rows.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_EQ(text[at - 1], '\r');
    ++lines;
  }
  EXPECT_EQ(lines, 4u);
}

// Builds a record by hand to test the text of one line, then checks that an unusable log path
// stops a run.
TEST_F(TagprepCliTest, ProductionLogLinesAreQuotedAsCsvNeeds) {
  // The port the user typed and the device's texts are guarded; the program's numbers are not.
  ProductionRecord r;
  r.time = "2026-12-21T16:40:05+09:00";
  r.command = "read";
  r.port = "=3*4";
  r.speed = "-1";
  // Holds what a CSV field has to survive: a quote, which is doubled, a CR and an LF, which become
  // a space each, and a comma, for which the field is quoted. The "@" is not at the start, so it
  // needs no apostrophe.
  r.firmware = "1.05\"\r\n@x,y";
  r.result = "NG";
  r.error = "-stalled";
  const std::string line = ProductionLogLine(r);
  // The text up to the firmware field: the port gets an apostrophe, the speed -1 stays a number,
  // and the four commas after it stand before the empty DATA, PARITY, STOP and DEVICE_ID fields.
  EXPECT_EQ(line.substr(0, line.find(",\"1.05")), "2026-12-21T16:40:05+09:00,read,'=3*4,-1,,,,");
  EXPECT_NE(line.find(",\"1.05\"\"  @x,y\","), std::string::npos) << line;
  EXPECT_NE(line.find(",NG,'-stalled,"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  // A log that cannot be written fails the run, the device's work notwithstanding.
  DeviceModel device;
  CliRig rig(device);
  // A folder under the log's name can be found but not appended to, so the run has to notice more
  // than whether the path exists.
  fs::create_directories(PathOf("folder.csv"));
  EXPECT_EQ(rig.Run({"factory", "--port", "COM1", "--log", PathOf("folder.csv")}), kTagprepUsage);
  EXPECT_NE(rig.out.str().find("not a regular file"), std::string::npos) << rig.out.str();
  EXPECT_TRUE(rig.link.sentFrames.empty());  // found out before the device was touched
}

// There are two ways to a trace. LOG=1 in debug.ini switches on the link's own trace in the folder
// given there, while --trace passes one file path to the traceToFile hook. Neither may set off the
// other.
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
  // A folder takes the name of the trace file itself, so tracing through debug.ini cannot open it
  // although the folder around it is usable.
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
    // LOG is 1 for the first case alone. In the other two debug.ini is present but switched off,
    // so the refusal has to come from the command line's own path.
    std::ofstream(PathOf("debug.ini"))
        << "[DEBUG]\nLOG=" << (c.traceFromDebugIni ? 1 : 0) << "\nPATH=" << PathOf("logs") << "\n";
    EXPECT_EQ(rig.Run(c.args), kTagprepUsage);
    EXPECT_NE(rig.out.str().find(c.why), std::string::npos) << rig.out.str();
  }
  std::ifstream in(PathOf("ro.csv"));
  // Opening the log to test it must not have emptied it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  fs::permissions(PathOf("ro.csv"), fs::perms::owner_write, fs::perm_options::add);
}

// Guessing a port could change a device that was not meant, so a run without --port goes ahead
// only when the adapter's port is known.
TEST_F(TagprepCliTest, WithoutPortTheAdapterOrAClearErrorNeverTheFirstPort) {
  DeviceModel device;
  CliRig rig(device);
  // Ports are present but no adapter is recognised. The run has to list them and stop, not fall
  // back to COM1.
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
  // The adapter is the second port of the list, so opening COM4 shows that the adapter decides and
  // not the order.
  rig.ports = [](std::string& adapter) {
    adapter = "COM4";
    return std::vector<std::string>{"COM1", "COM4"};
  };
  EXPECT_EQ(rig.Run({"factory"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(rig.link.openedPorts, std::vector<std::string>{"COM4"});
  EXPECT_TRUE(rig.out.str().starts_with("connection: port COM4 (the USB adapter)"))
      << rig.out.str();
}

// The first line tells which connection is used and where each part comes from, so a wrong source
// is noticed before the results are read.
TEST_F(TagprepCliTest, TheConnectionAndTheFileAreSaidFirst) {
  DeviceConfig config;
  config.deviceId = 3;
  config.line.baud = 16;  // 9,600
  DeviceModel device(config);
  CliRig rig(device);
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile({"[BASE] ID=3", "[COM] NAME=COM9", "[COM] SPEED=9600"});
  ASSERT_EQ(rig.Run({"write", file}), kTagprepOk) << rig.out.str();
  const std::string out = rig.out.str();
  EXPECT_TRUE(
      out.starts_with("connection: port COM9 (the file's [COM] NAME), line 9600 8 none 1 "
                      "(the file's [COM]), device ID 3 (the file's [BASE] ID), file " +
                      file + "\n"))
      << out;
  // Options win over the file: the port becomes COM2 although the file says COM9. Just the speed
  // of the line is given, so data bits, parity and stop bits still come from the file, and the
  // output names both sources.
  ASSERT_EQ(rig.Run({"write", file, "--port", "COM2", "--baud", "9600", "--id", "3"}), kTagprepOk);
  EXPECT_TRUE(
      rig.out.str().starts_with("connection: port COM2 (--port), line 9600 8 none 1 (the "
                                "command line and the file's [COM]), device ID 3 (--id)"))
      << rig.out.str();
}

// Every output is tried before the port opens: no unit is changed whose record or file then has
// nowhere to go.
TEST_F(TagprepCliTest, OutputsAreTriedBeforeThePortOpens) {
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile();
  const std::string old = PathOf("old.csv");
  // A log whose header ends at ERROR. Rows with the newer columns would not fit under it, so the
  // tool asks for a new file and does not mix the two.
  const std::string oldLog =
      "\xEF\xBB\xBFTIME,COMMAND,PORT,SPEED,DATA,PARITY,STOP,DEVICE_ID,FIRMWARE,RESULT,ERROR\r\n"
      "2026-01-01T00:00:00+09:00,write,COM1,115200,8,none,1,0,CVRW,OK,\r\n";
  // Binary mode keeps the CR LF as written on every platform, so the comparison at the end can be
  // made byte by byte.
  std::ofstream(old, std::ios::binary) << oldLog;
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"write", file, "--log", "/nonexistent-tagprep/dir/log.csv"}, "the log cannot be created"},
      {{"read", "--port", "COM1", "--out", "/nonexistent-tagprep/x.ini"}, "cannot be written"},
      {{"write", file, "--trace", "/nonexistent-tagprep/t.log"}, "cannot be created"},
      {{"factory", "--port", "COM1", "--log", old}, "another header"},
      {{"check", file, "--log", old}, "start a new log file"},
  };
  for (const auto& c : cases) {
    DeviceModel device;
    CliRig rig(device);
    EXPECT_EQ(rig.Run(c.args), kTagprepUsage) << c.said;
    EXPECT_NE(rig.out.str().find(c.said), std::string::npos) << rig.out.str();
    // The port list is the stricter check: an empty frame list alone would also hold for a port
    // that was opened and then left unused.
    EXPECT_TRUE(rig.link.openedPorts.empty()) << c.said;
    EXPECT_TRUE(rig.LastLine().starts_with("FAIL: ")) << rig.out.str();
  }
  EXPECT_EQ(ReadAll(old), oldLog);  // the older log is left as it was
}

// The last line says at a glance how the command ended; the program's own messages keep to lines
// of their own.
TEST_F(TagprepCliTest, EveryCommandEndsWithPassOrFailAndOneLanguagePerLine) {
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile();
  const struct {
    std::vector<std::string> args;
    int code;
    std::string last;
  } cases[] = {
      {{"factory", "--port", "COM1"}, kTagprepOk, "PASS"},
      {{"write", file}, kTagprepOk, "PASS"},
      {{"check", file}, kTagprepDeviceError, "FAIL: 15 settings differ from " + file},
      {{"search", "--port", "COM1"}, kTagprepOk, "PASS"},
      {{"factory", "--port", "COM1", "--id", "9"},
       kTagprepNoDevice,
       "FAIL: factory settings (24): no answer from device 9 at 115200 bit/s"},
      {{"survey", "--port", "COM1", "--from", "5", "--to", "6"},
       kTagprepNoDevice,
       "FAIL: no device answered"},
  };
  // Each case needs a device in its factory state. If the device written by the write case were
  // used again, the check after it would find no difference, where fifteen are expected.
  for (const auto& c : cases) {
    DeviceModel device;
    CliRig rig(device);
    EXPECT_EQ(rig.Run(c.args), c.code) << rig.out.str();
    EXPECT_EQ(rig.LastLine(), c.last) << rig.out.str();
    // A line is English or the program's Japanese message (indented), never both.
    std::istringstream lines(rig.out.str());
    for (std::string line; std::getline(lines, line);) {
      // In UTF-8 the bytes of a character outside ASCII have the top bit set, so one such byte
      // marks the line as Japanese.
      const bool japanese =
          std::any_of(line.begin(), line.end(), [](char ch) { return (ch & 0x80) != 0; });
      if (japanese) {
        EXPECT_TRUE(line.starts_with("  ")) << line;
      }
    }
  }
}

// A port that cannot be opened: the FAIL line says so in English, the program's message follows
// and the system's reason comes on a line of its own, as in the window.
TEST_F(TagprepCliTest, APortThatCannotBeOpenedKeepsTheSystemsReasonOnItsOwnLine) {
  DeviceModel device;
  CliRig rig(device);
  // The port is set to fail with a reason of its own, so the test can tell the system's text from
  // the program's message.
  rig.link.failingPorts = {"COM7"};
  rig.link.failingPortReason = "Permission denied";
  EXPECT_EQ(rig.Run({"factory", "--port", "COM7"}), kTagprepNoDevice) << rig.out.str();
  const std::string out = rig.out.str();
  // The pieces are matched as one block, which fixes their order and the line breaks between them,
  // and not just their presence.
  EXPECT_NE(out.find("the port COM7 cannot be opened\n"
                     "  COM7がオープンできません\n"
                     "  Permission denied\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(rig.LastLine(), "FAIL: factory settings (24): the port COM7 cannot be opened") << out;
}

// A wrong --id is easily typed. When a device with another ID is heard, the message names it, but
// the run still counts as no answer and fails.
TEST_F(TagprepCliTest, ANoAnswerSaysWhichDeviceAnsweredInstead) {
  DeviceModel device;
  CliRig rig(device);
  // Device 12 answers whatever ID is asked.
  device.replyOverride = [](uint8_t, uint8_t cmd,
                            const std::vector<uint8_t>& q) -> std::optional<std::string> {
    // The answers carry ID 12 in the frame whatever was asked; for 0xE0 the data starts with 12 as
    // well. The request for device 7 therefore gets an answer that belongs to somebody else.
    if (cmd == 0xE0) return EncodeResponse(12, cmd, 0, {12, 0x5A, 0xA5});
    return EncodeResponse(12, cmd, 0, q);
  };
  const std::string file = PathOf("setup.ini");
  std::ofstream(file) << FullFile();
  EXPECT_EQ(rig.Run({"write", file, "--port", "COM1", "--id", "7", "--new-id", "21"}),
            kTagprepNoDevice);
  const std::string out = rig.out.str();
  EXPECT_NE(out.find("no answer from device 7 at 115200 bit/s; device 12 answered instead (is "
                     "--id 12 meant?)"),
            std::string::npos)
      << out;
  // The program's own message has several lines in the string table; it is folded into one and
  // indented by two spaces below the English line.
  EXPECT_NE(out.find("\n  " + OneLine(Text(211))), std::string::npos) << out;  // on its own line
}

// Check reads the device and compares it with the file. One rig goes through a difference in a
// number, then equality, then a difference in a list value.
TEST_F(TagprepCliTest, CheckComparesEveryGroupAndWritesNothing) {
  const std::string file = PathOf("golden.ini");
  const std::string log = PathOf("check.csv");
  std::ofstream(file) << FullFile();
  DeviceModel device;
  device.storeClamp[kSettingLedHoldTime] = 1000;
  CliRig rig(device);
  // Verification is off because the device keeps 1000 in place of 1234, and the write would report
  // that difference itself.
  rig.Run({"write", file, "--no-verify"});
  // The write has left its frames in the list; they are cleared so that the counts cover the check
  // alone.
  rig.link.sentFrames.clear();
  EXPECT_EQ(rig.Run({"check", file, "--log", log}), kTagprepDeviceError) << rig.out.str();
  // No 0xA9 frame may appear, which shows that a check leaves the device as it is, while the
  // fifteen 0xA8 frames show that it reads each setting once.
  EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA9), 0u);
  EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA8), 15u);
  EXPECT_NE(rig.out.str().find("\n[ETC] LED_TIME: device 1000, file 1234\n"), std::string::npos)
      << rig.out.str();
  EXPECT_EQ(rig.LastLine(), "FAIL: 1 setting differs from " + file);

  // A file equal to the device: exit 0.
  std::ofstream(file, std::ios::trunc) << FullFile({"[ETC] LED_TIME=1000"});
  // The file now asks for the 1000 that the device holds, so the same check passes and adds a
  // second row to the log.
  EXPECT_EQ(rig.Run({"check", file, "--log", log}), kTagprepOk) << rig.out.str();
  // List values are named with their texts.
  std::ofstream(file, std::ios::trunc) << FullFile({"[ETC] LED_TIME=1000", "[RF] PROTOCOL=3"});
  EXPECT_EQ(rig.Run({"check", file}), kTagprepDeviceError);
  EXPECT_NE(rig.out.str().find("[RF] PROTOCOL: device 7 (ISO15693, high, double 1/4), file 3 "
                               "(ISO15693, high, single 1/4)"),
            std::string::npos)
      << rig.out.str();

  const auto rows = ParseCsv(ReadAll(log).substr(3));
  // One header and two rows: the third check ran without --log and must not have written one.
  ASSERT_EQ(rows.size(), 3u);
  const auto& header = rows[0];
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(rows[1][column("COMMAND")], "check");
  EXPECT_EQ(rows[1][column("VERIFIED")], "no");
  EXPECT_EQ(rows[1][column("LED_TIME")], "1234");
  EXPECT_EQ(rows[1][column("READ_LED_TIME")], "1000");
  EXPECT_EQ(rows[2][column("VERIFIED")], "yes");
  EXPECT_EQ(rows[2][column("RESULT")], "OK");
}

// The digest given on the command line ties a run to one approved file. It is checked for both
// write and check, before any frame is sent.
TEST_F(TagprepCliTest, OnlyTheApprovedFileIsUsed) {
  const std::string file = PathOf("golden.ini");
  std::ofstream(file) << FullFile();
  const std::string approved = Sha256Hex(ReadAll(file));
  std::string upper = approved;
  // toupper is defined for unsigned char values, hence the cast. The upper-case digest has to be
  // accepted too, as people copy digests in either form.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DeviceModel device;
  CliRig rig(device);
  EXPECT_EQ(rig.Run({"write", file, "--expect-sha256", upper}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(rig.Run({"check", file, "--expect-sha256", approved}), kTagprepOk) << rig.out.str();

  // One byte changed: refused before anything is sent.
  std::ofstream(file, std::ios::trunc) << FullFile({"[ETC] LED_TIME=1235"});
  // The LED time went from 1234 to 1235. The two good runs above left their frames in the list, so
  // it is cleared before the refusals.
  rig.link.sentFrames.clear();
  for (const char* command : {"write", "check"}) {
    EXPECT_EQ(rig.Run({command, file, "--expect-sha256", approved}), kTagprepUsage);
    EXPECT_NE(rig.out.str().find("its SHA-256 is " + Sha256Hex(ReadAll(file)) +
                                 ", not the approved " + approved),
              std::string::npos)
        << rig.out.str();
  }
  EXPECT_TRUE(rig.link.sentFrames.empty());
  TagprepOptions o;
  std::string error;
  // A digest has to be 64 hexadecimal digits: "abc" is too short, and 64 times "g" has the right
  // length but no valid digit. Both are refused while the options are parsed.
  EXPECT_FALSE(ParseTagprepOptions({"write", file, "--expect-sha256", "abc"}, o, error));
  EXPECT_FALSE(
      ParseTagprepOptions({"write", file, "--expect-sha256", std::string(64, 'g')}, o, error));
}

// Five units on one station: each is connected, written, verified, logged and disconnected in
// turn; the fourth stores at most 1,000 for its LED time and fails.
TEST_F(TagprepCliTest, LineModeProvisionsOneUnitAfterAnother) {
  const std::string file = PathOf("golden.ini");
  const std::string log = PathOf("line.csv");
  std::ofstream(file) << FullFile({"[ID] ID=5"});
  // The buses hold plain pointers to the devices. With unique_ptr the devices stay where they are
  // when the vector grows, so those pointers remain valid.
  std::vector<std::unique_ptr<DeviceModel>> units;
  std::vector<std::unique_ptr<DeviceBus>> buses;
  for (int i = 0; i < 5; ++i) {
    DeviceConfig c;
    c.firmware = "CVRW-U" + std::to_string(i + 1);
    c.seed = static_cast<uint32_t>(i + 1);
    units.push_back(std::make_unique<DeviceModel>(c));
    buses.push_back(std::make_unique<DeviceBus>(std::vector<DeviceModel*>{units.back().get()}));
  }
  units[3]->storeClamp[kSettingLedHoldTime] = 1000;
  DeviceModel nobody;
  // A bus without devices plays the unplugged state; pointing link.bus at it or at a unit's bus
  // stands for pulling and plugging the cable.
  DeviceBus empty({});
  CliRig rig(nobody);
  rig.link.bus = &empty;
  int connected = 0;
  // The operator connects the next unit a few seconds after the prompt, and pulls the unit out
  // a little after its result is shown.
  rig.onWaitForUnit = [&](bool present) {
    if (present)
      rig.loop.After(2'500'000, [&, i = connected++] { rig.link.bus = buses[i].get(); });
    else
      rig.loop.After(1'500'000, [&] { rig.link.bus = &empty; });
  };
  // Five serials, one per unit, and an empty line that ends the session.
  rig.in.str("SN-1\nSN-2\nSN-3\nSN-4\nSN-5\n\n");
  // One failed unit is enough for the whole session to return kTagprepDeviceError, although the
  // session goes on to the fifth unit.
  EXPECT_EQ(rig.Run({"line", file, "--port", "COM1", "--log", log, "--with-id", "--station", "L1",
                     "--operator", "kato"}),
            kTagprepDeviceError)
      << rig.out.str();
  const std::string out = rig.out.str();
  // The empty serial ended the session without another wait for a unit, so five connections were
  // made and not six.
  EXPECT_EQ(connected, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(units[i]->DeviceId(), 5) << i;
    EXPECT_EQ(units[i]->Setting(kSettingLedHoldTime), i == 3 ? 1000u : 1234u) << i;
  }
  // The running count after the fourth unit, the one that stores 1000: three passed and one
  // failed. The final count has to show that the fifth still passed.
  EXPECT_NE(out.find("units 4, pass 3, fail 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("FAIL: verify: [ETC] LED_TIME sent 1234, read 1000"), std::string::npos);
  EXPECT_TRUE(out.ends_with("session: units 5, pass 4, fail 1\nFAIL: 1 of 5 units failed\n"))
      << out;

  const auto rows = ParseCsv(ReadAll(log).substr(3));
  ASSERT_EQ(rows.size(), 6u);
  const auto& header = rows[0];
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(rows[i][column("SERIAL")], "SN-" + std::to_string(i));
    EXPECT_EQ(rows[i][column("FIRMWARE")], "CVRW-U" + std::to_string(i));
    EXPECT_EQ(rows[i][column("RESULT")], i == 4 ? "NG" : "OK") << i;
    EXPECT_EQ(rows[i][column("STATION")], "L1");
    EXPECT_EQ(rows[i][column("OPERATOR")], "kato");
    EXPECT_EQ(rows[i][column("READ_NEW_ID")], "5");
    // Rows from line mode are logged under the work done on the unit, so they read like those of
    // single write runs.
    EXPECT_EQ(rows[i][column("COMMAND")], "write");
  }
}

// An interruption takes effect between units: the unit at hand is finished, counted and logged
// before the session ends.
TEST_F(TagprepCliTest, LineModeEndsAfterTheUnitAtHandOnCtrlC) {
  const std::string file = PathOf("golden.ini");
  const std::string log = PathOf("line.csv");
  std::ofstream(file) << FullFile();
  DeviceModel unit;
  DeviceBus present({&unit});
  DeviceBus empty({});
  CliRig rig(unit);
  rig.link.bus = &empty;
  bool stop = false;
  rig.interrupted = [&] { return stop; };
  // Plugs the unit in when the runner waits for one and pulls it out when the runner waits for its
  // removal. The stop is raised at the removal, so the session must not ask for a second unit.
  rig.onWaitForUnit = [&](bool connect) {
    rig.link.bus = connect ? &present : &empty;
    if (!connect) stop = true;  // Ctrl-C while the first unit is being written
  };
  // The factory device differs from the file, so --check-only counts the unit as failed.
  // --no-serial lets the session run without serials to read.
  EXPECT_EQ(rig.Run({"line", file, "--port", "COM1", "--log", log, "--check-only", "--no-serial"}),
            kTagprepDeviceError)
      << rig.out.str();
  EXPECT_TRUE(
      rig.out.str().ends_with("session: units 1, pass 0, fail 1\nFAIL: 1 of 1 unit failed\n"))
      << rig.out.str();
  EXPECT_EQ(CountOf(rig.link.sentFrames, 0xA9), 0u);  // --check-only writes nothing
  EXPECT_EQ(ParseCsv(ReadAll(log).substr(3)).size(), 2u);
  TagprepOptions o;
  std::string error;
  // Line mode insists on a log, and --check-only excludes --with-id because a check changes
  // nothing.
  EXPECT_FALSE(ParseTagprepOptions({"line", file}, o, error));  // no log
  EXPECT_FALSE(
      ParseTagprepOptions({"line", file, "--log", log, "--check-only", "--with-id"}, o, error));
}

// Two writers appending to one log at once (two stations on one share): one header, every line
// whole.
TEST_F(TagprepCliTest, ConcurrentAppendsNeverInterleave) {
  // Four threads append 25 records each to one file that does not exist yet, so they also compete
  // for writing the header.
  const std::string log = PathOf("shared.csv");
  constexpr int kWriters = 4;
  constexpr int kLines = 25;
  std::vector<std::thread> writers;
  // The threads just count failures, and the test judges the number after joining them.
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w) {
    // w is copied into each thread; a reference would let the thread read the loop variable after
    // it has changed.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kLines; ++i) {
        ProductionRecord r;
        r.command = "write";
        r.serial = "W" + std::to_string(w) + "-" + std::to_string(i);
        r.error = std::string(3000, 'x');  // long lines, which a plain write could split
        std::string error;
        if (!AppendProductionRecord(log, r, error)) ++failed;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failed.load(), 0);
  const std::string text = ReadAll(log);
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
  const auto rows = ParseCsv(text.substr(3));
  // One header and 4 times 25 rows make 101. A second header or a split line would change the
  // count or the width of a row.
  ASSERT_EQ(rows.size(), 1u + kWriters * kLines);
  EXPECT_EQ(rows[0].front(), "TIME");
  std::set<std::string> serials;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), rows[0].size()) << i;
    // SERIAL is the last column. The serials are unique by writer and line, so 100 different ones
    // in the set show that no record was lost or written twice.
    serials.insert(rows[i].back());
  }
  EXPECT_EQ(serials.size(), static_cast<std::size_t>(kWriters * kLines));
}

// The time's offset is built from the zone's bias, never from the C runtime's zone text.
TEST(ProductionLogTime, IsoOffsetFromTheBias) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 126 and 11 stand for December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 20;
  t.tm_min = 10;
  t.tm_sec = 55;
  const struct {
    long offset;
    const char* text;
  } cases[] = {{9 * 3600, "2026-12-21T20:10:55+09:00"},
               {0, "2026-12-21T20:10:55+00:00"},
               {-(3 * 3600 + 1800), "2026-12-21T20:10:55-03:30"},
               {5 * 3600 + 45 * 60, "2026-12-21T20:10:55+05:45"}};
  for (const auto& c : cases) EXPECT_EQ(IsoTime(t, c.offset), c.text);
  // A broken-down time that is UTC is 0 ahead of UTC; one 9 hours ahead says so.
  const std::time_t at = 1'800'000'000;
  std::tm utc{};
  utc.tm_year = 127;  // 2027-01-15T08:00:00Z
  utc.tm_mon = 0;
  utc.tm_mday = 15;
  utc.tm_hour = 8;
  EXPECT_EQ(UtcOffsetSeconds(at, utc), 0);
  utc.tm_hour = 17;
  EXPECT_EQ(UtcOffsetSeconds(at, utc), 9 * 3600);
  // 23:00 on the 14th against 08:00 UTC on the 15th is 9 hours behind. The day has to enter the
  // calculation; comparing the hours alone would give 15 hours ahead.
  utc.tm_mday = 14;
  utc.tm_hour = 23;
  EXPECT_EQ(UtcOffsetSeconds(at, utc), -9 * 3600);
}

// The time a real log line gets, read back as UTF-8 and parsed (Windows wrote a zone name in its
// ANSI code page here).
TEST_F(TagprepCliTest, TheLogTimeParsesAsIso8601) {
  const std::string log = PathOf("time.csv");
  ProductionRecord r;
  r.time = LocalIsoTime();
  std::string error;
  ASSERT_TRUE(AppendProductionRecord(log, r, error)) << error;
  const auto rows = ParseCsv(ReadAll(log).substr(3));
  ASSERT_EQ(rows.size(), 2u);
  const std::string& time = rows[1][0];
  // A time such as 2026-12-21T10:00:00+09:00 has 19 characters up to the seconds and 6 for the
  // offset. With the length fixed, the positions checked below are always there.
  ASSERT_EQ(time.size(), 25u) << time;
  for (std::size_t i = 0; i < time.size(); ++i) {
    const char c = time[i];
    const bool digit = c >= '0' && c <= '9';
    switch (i) {
      case 4:
      case 7:
        EXPECT_EQ(c, '-') << time;
        break;
      case 10:
        EXPECT_EQ(c, 'T') << time;
        break;
      case 13:
      case 16:
      case 22:
        EXPECT_EQ(c, ':') << time;
        break;
      case 19:
        EXPECT_TRUE(c == '+' || c == '-') << time;
        break;
      default:
        EXPECT_TRUE(digit) << time;
    }
  }
  // Takes the hours at 20 and the minutes at 23 and leaves out the sign at 19, so the limit of 14
  // hours applies in both directions.
  const int offsetMinutes = std::stoi(time.substr(20, 2)) * 60 + std::stoi(time.substr(23, 2));
  EXPECT_LE(offsetMinutes, 14 * 60) << time;
}

// Three devices on one line.
struct BusRig {
  // Gives the devices the IDs 3, 7 and 12 and puts them on one bus. CliRig needs a single device
  // for its construction, so it gets the first; setting link.bus afterwards brings in all three.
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
  // The order of the members matters at the end: they are destroyed from last to first, so the rig
  // goes before the bus, and the bus before the devices it points to.
  std::vector<std::unique_ptr<DeviceModel>> devices;
  std::unique_ptr<DeviceBus> bus;
  std::unique_ptr<CliRig> rig;
};

TEST_F(TagprepCliTest, SurveyFindsExactlyTheDevicesOfTheBus) {
  BusRig bus;
  CliRig& rig = *bus.rig;
  ASSERT_EQ(rig.Run({"survey", "--port", "COM1"}), kTagprepOk) << rig.out.str();
  EXPECT_EQ(rig.out.str(),
            "connection: port COM1 (--port), line 115200 8 none 1 (the defaults)\n"
            "device 3: firmware=CVRW-3\n"
            "device 7: firmware=CVRW-7\n"
            "device 12: firmware=CVRW-12\n"
            "3 devices answered at 115200 bit/s, 8 data bits, none parity, 1 stop bit (IDs 0 to "
            "254)\n"
            "PASS\n");
  EXPECT_EQ(CountOf(rig.link.sentFrames, 0xFF), 255u);  // each ID asked once
  EXPECT_EQ(ParseRequest(rig.link.sentFrames.front()).deviceId, 0);
  EXPECT_EQ(ParseRequest(rig.link.sentFrames.back()).deviceId, 254);

  // The range 4 to 6 lies between the devices at 3 and 7, so it also shows that neither limit
  // reaches beyond the ID given.
  EXPECT_EQ(rig.Run({"survey", "--port", "COM1", "--from", "4", "--to", "6"}), kTagprepNoDevice);
  EXPECT_NE(rig.out.str().find("0 devices answered"), std::string::npos);
  // At another line setting nobody answers.
  EXPECT_EQ(rig.Run({"survey", "--port", "COM1", "--baud", "9600", "--to", "20"}),
            kTagprepNoDevice);
}

// Changing an ID is risky when several devices share the line. --with-id does not name a single
// device and fails here, while --new-id speaks to the device given by --id and leaves the others
// alone.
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
  // The last text received is marked as broken, which shows that the answers collided and not that
  // the devices were silent.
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
  // The new way asks for the ID once, and asks device 3 itself, so the devices at 7 and 12 have no
  // reason to answer.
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
  // A request for help wins over a command that was already named and would be valid by itself.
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
  // Combinations refused while parsing: a new ID without --id or together with --with-id, an ID of
  // 255 where 254 is the highest, a range that runs backwards, and options given to commands that
  // do not take them.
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
  // Covers missing commands and file names, values outside their lists, and options that belong to
  // another command.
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
  // Connection options are stored as positions in their lists and not as the values typed: 9600
  // becomes 4, 7 data bits become 0, even parity becomes 2 and 2 stop bits become 1. Reordering
  // one of those lists would change what these numbers mean.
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
