// Settings, debug and report files that are damaged, huge or cannot be written. Whatever a file
// holds, the loaders take what they can (or refuse it with their message), keep every value
// within what the programs can use, and never change the file they read; a save that cannot be
// written says so and leaves the file that was there as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "monitor/engine/debug_switches.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/startup_load.h"
#include "monitor/settings/monitor_settings.h"
#include "resources/string_tables.h"
#include "setup/engine/init_settings_file.h"
#include "setup/engine/page_values.h"
#include "tests/base/temp_folder.h"

namespace {

const char kMonitorFile[] =
    "[COM]\r\nNAME=COM3\r\nSPEED=9600\r\nDATA=7\r\nPARITY=1\r\nSTOP=2\r\n"
    "[BASE]\r\nVERSION=127\r\nID=5\r\nRX_INPUT=1\r\nRX_INPUT_AUTO=0\r\nPROTOCOL=3\r\n"
    "TEST_COUNT=250\r\n[COMMON]\r\nSUB_CARRIER=0\r\nDATA_RATE=1\r\nOPTION_WRITE=0\r\n"
    "BLOCK_BYTE=4\r\nNEXT_WAIT=20\r\n[READ]\r\nCMD=1\r\nENABLE=1\r\nMULTIPLE_BLOCK=3\r\n"
    "TIMEOUT=900\r\n[WRITE]\r\nCMD=2\r\nENABLE=0\r\n[INVENTORY]\r\nTIMEOUT=150\r\n";

const char kInitFile[] =
    "[BASE]\r\nINIT_VER=125\r\nID=3\r\n[COM]\r\nNAME=COM4\r\nSPEED=9600\r\nDATA=7\r\n"
    "PARITY=2\r\nSTOP=2\r\n[CHANGE_COM]\r\nSPEED=19200\r\n[ID]\r\nID=9\r\n[RF]\r\nRX_INPUT=1\r\n"
    "AUTO=1\r\nPROTOCOL=6\r\n[ISO]\r\nINVENTORY=11\r\nALL=12\r\nEOF_WAIT=13\r\n[ISO2]\r\n"
    "RF_OFF=33\r\nRF_ON=44\r\n[HOST]\r\nWAIT=1000\r\n[ETC]\r\nLED_TIME=777\r\nRSSI=1\r\n";

// Every key of both files, for the files that set them all to one value.
const char* const kAllKeys[][2] = {{"COM", "SPEED"},
                                   {"COM", "DATA"},
                                   {"COM", "PARITY"},
                                   {"COM", "STOP"},
                                   {"BASE", "ID"},
                                   {"BASE", "RX_INPUT"},
                                   {"BASE", "RX_INPUT_AUTO"},
                                   {"BASE", "PROTOCOL"},
                                   {"BASE", "TEST_COUNT"},
                                   {"COMMON", "SUB_CARRIER"},
                                   {"COMMON", "DATA_RATE"},
                                   {"COMMON", "OPTION_WRITE"},
                                   {"COMMON", "BLOCK_BYTE"},
                                   {"COMMON", "NEXT_WAIT"},
                                   {"READ", "CMD"},
                                   {"READ", "ENABLE"},
                                   {"READ", "SINGLE_START"},
                                   {"READ", "MULTIPLE_START"},
                                   {"READ", "MULTIPLE_BLOCK"},
                                   {"READ", "EXT_START"},
                                   {"READ", "EXT_BLOCK"},
                                   {"READ", "CMD_BLOCK"},
                                   {"READ", "TIMEOUT"},
                                   {"READ", "BYTE"},
                                   {"READ", "VERIFY"},
                                   {"WRITE", "CMD"},
                                   {"WRITE", "ENABLE"},
                                   {"WRITE", "MULTIPLE_BLOCK"},
                                   {"WRITE", "EXT_BLOCK"},
                                   {"WRITE", "CMD_BLOCK"},
                                   {"WRITE", "TIMEOUT"},
                                   {"INVENTORY", "TIMEOUT"},
                                   {"CHANGE_COM", "SPEED"},
                                   {"CHANGE_COM", "DATA"},
                                   {"CHANGE_COM", "PARITY"},
                                   {"CHANGE_COM", "STOP"},
                                   {"ID", "ID"},
                                   {"RF", "RX_INPUT"},
                                   {"RF", "AUTO"},
                                   {"RF", "PROTOCOL"},
                                   {"ISO", "INVENTORY"},
                                   {"ISO", "ALL"},
                                   {"ISO", "EOF_WAIT"},
                                   {"ISO2", "RF_OFF"},
                                   {"ISO2", "RF_ON"},
                                   {"HOST", "WAIT"},
                                   {"HOST", "DUMMY"},
                                   {"HOST", "IDLE"},
                                   {"HOST", "FLASH"},
                                   {"HOST", "TIMEOUT"},
                                   {"HOST", "RETURN"},
                                   {"ETC", "LED_TIME"},
                                   {"ETC", "RSSI"},
                                   {"DEBUG", "LOG"},
                                   {"DEBUG", "START"},
                                   {"DEBUG", "AUX"},
                                   {"DEBUG", "INFINITE"}};

// A file of both formats (VERSION and INIT_VER 127) with every key set to `value`.
std::string EveryKeyIs(const std::string& value) {
  std::string text = "[BASE]\r\nVERSION=127\r\nINIT_VER=127\r\n";
  std::string section = "BASE";
  for (const auto& [s, k] : kAllKeys) {
    if (section != s) {
      section = s;
      text += "[" + section + "]\r\n";
    }
    text += std::string(k) + "=" + value + "\r\n";
  }
  return text + "[COM]\r\nNAME=" + value + "\r\n[DEBUG]\r\nPATH=" + value +
         "\r\nCSV_AUTO_SAVE=" + value + "\r\n";
}

std::string Binary(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

struct BadFile {
  const char* name;
  std::function<std::string()> text;
};

std::vector<BadFile> BadFiles() {
  return {
      {"binary", [] { return Binary(4096, 1); }},
      {"binary_after_good_header",
       [] { return std::string("[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\n") + Binary(4096, 2); }},
      {"nul_bytes_in_lines",
       [] {
         return std::string(
             "[BASE]\r\nVERSION=1\0"
             "27\r\nINIT_VER=12\0"
             "5\r\nID=\0\r\n",
             40);
       }},
      {"truncated_monitor_file", [] { return std::string(kMonitorFile, sizeof kMonitorFile / 2); }},
      {"truncated_init_file", [] { return std::string(kInitFile, sizeof kInitFile / 2); }},
      {"truncated_in_the_version",
       [] { return std::string("[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=1"); }},
      {"empty", [] { return std::string(); }},
      {"only_a_byte_order_mark", [] { return std::string("\xEF\xBB\xBF"); }},
      {"carriage_returns_only",
       [] { return std::string("[BASE]\rVERSION=127\rINIT_VER=125\rID=4\r[COM]\rNAME=COM9\r"); }},
      {"duplicate_sections_and_keys",
       [] {
         return std::string(
             "[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\nID=5\r\nID=7\r\n[COM]\r\nSPEED=9600\r\n"
             "[base]\r\nID=9\r\nVERSION=1\r\nINIT_VER=1\r\n[COM]\r\nSPEED=1200\r\n");
       }},
      {"lines_of_100000_characters",
       [] {
         const std::string longText(100000, '7');
         return "[" + std::string(100000, 'S') + "]\r\nX=1\r\n[BASE]\r\nVERSION=127\r\n" +
                "INIT_VER=125\r\nID=" + longText + "\r\n" + std::string(100000, 'K') +
                "=1\r\n[COM]\r\nNAME=" + std::string(100000, 'N') + "\r\nSPEED=" + longText +
                "\r\n[DEBUG]\r\nPATH=" + std::string(100000, 'P') + "\r\n" + EveryKeyIs(longText);
       }},
      {"huge",
       [] {
         std::string text = "[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\n";
         for (int i = 0; i < 200000; ++i) {
           text += "[S" + std::to_string(i) + "]\r\nKEY" + std::to_string(i) + "=" +
                   std::to_string(i) + "\r\n";
         }
         return text + kMonitorFile + kInitFile;
       }},
      {"values_at_int_max", [] { return EveryKeyIs("2147483647"); }},
      {"values_at_int_min", [] { return EveryKeyIs("-2147483648"); }},
      {"values_beyond_int", [] { return EveryKeyIs("99999999999999999999"); }},
      {"values_negative", [] { return EveryKeyIs("-1"); }},
      {"values_not_numbers", [] { return EveryKeyIs("abc"); }},
      {"values_empty", [] { return EveryKeyIs(""); }},
      {"values_with_blanks_and_quotes", [] { return EveryKeyIs(" \"12\"  "); }},
  };
}

// Test names show the case, not its bytes.
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

class BadFileTest : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    text_ = GetParam().text();
    std::filesystem::create_directories(folder_.path() / "INI");
    path_ = (folder_.path() / "INI" / "bad.ini").string();
    WriteBytes(path_, text_);
  }
  // The file read must be byte for byte what it was.
  void ExpectFileUnchanged() const {
    EXPECT_EQ(ReadBytes(path_), text_) << "the loader changed the file it read";
  }

  TempFolder folder_;
  std::string path_;
  std::string text_;
  VirtualLoop loop_;
  VirtualHost host_{loop_};
};

TEST_P(BadFileTest, MonitorStartupLoadTakesWhatItCanAndKeepsTheFile) {
  SetStringTable(MonitorStringTable());
  EXPECT_EQ(NewestSettingsFile((folder_.path() / "INI").string()), path_);
  MonitorSettings live;
  std::string currentPath;
  std::string countText = "100";
  const StartupFileResult result =
      LoadStartupSettingsFile(path_, live, currentPath, countText, host_);
  if (result == StartupFileResult::kRefused) {
    EXPECT_EQ(live, MonitorSettings{});
    EXPECT_TRUE(currentPath.empty());
    ASSERT_EQ(host_.messages.size(), 1u);
  } else {
    EXPECT_EQ(result, StartupFileResult::kRead);
    EXPECT_EQ(currentPath, path_);
    EXPECT_TRUE(host_.messages.empty());
  }
  EXPECT_LE(live.name.size(), 259u);
  ExpectFileUnchanged();
}

TEST_P(BadFileTest, MonitorDialogLoadGivesListPositionsAndKeepsTheFile) {
  SettingsWorkingCopy copy;
  const SettingsWorkingCopy before = copy;
  if (ReadSettingsFile(path_, copy)) {
    EXPECT_GE(copy.baudPosition, 0);
    EXPECT_LE(copy.baudPosition, 9);
    EXPECT_GE(copy.dataBitsPosition, 0);
    EXPECT_LE(copy.dataBitsPosition, 1);
    EXPECT_GE(copy.parityPosition, 0);
    EXPECT_LE(copy.parityPosition, 2);
    EXPECT_GE(copy.stopBitsPosition, 0);
    EXPECT_LE(copy.stopBitsPosition, 1);
    EXPECT_LE(copy.values.name.size(), 259u);
  } else {
    EXPECT_EQ(ValuesOf(copy), ValuesOf(before));
  }
  ExpectFileUnchanged();
}

TEST_P(BadFileTest, SetupLoadGivesListPositionsOrRefusesAndKeepsTheFile) {
  SetStringTable(SetupStringTable());
  SetupValues values;
  values.panel.SetPorts({"COM3", "COM4"}, "");
  InitSettingsFile file(host_, values, 125);
  const bool loaded = file.StartupLoad(folder_.path().string());
  // A loaded file may bring one note: the list values it holds outside their lists, not taken.
  const auto onlyRefusalNote = [&] {
    return host_.messages.empty() ||
           (host_.messages.size() == 1 && host_.messages[0].text.starts_with(LoadText(263)));
  };
  // A file over the size limit is not read at all: it is the file that cannot be read, by name.
  const bool tooLarge = text_.size() > kMaxProfileFileBytes;
  const std::string unreadable = LoadText(264) + path_;
  if (loaded) {
    EXPECT_FALSE(tooLarge);
    EXPECT_TRUE(onlyRefusalNote());
  } else {
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, tooLarge ? unreadable : LoadText(237));
  }
  for (int position : {values.rf.dynamicSwitching, values.rf.inputPath, values.etc.rssiSelection}) {
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 1);
  }
  EXPECT_GE(values.rf.protocol, 0);
  EXPECT_LE(values.rf.protocol, 9);
  EXPECT_EQ(file.Path(), path_);
  for (int position : {values.panel.baud, values.lineSettings.baud}) {
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 9);
  }
  for (int position : {values.panel.dataBits, values.panel.stopBits, values.lineSettings.dataBits,
                       values.lineSettings.stopBits}) {
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 1);
  }
  EXPECT_GE(values.panel.parity, 0);
  EXPECT_LE(values.panel.parity, 2);
  EXPECT_LE(values.panel.portName.size(), 260u);
  EXPECT_GE(values.panel.deviceId, 0);
  EXPECT_LE(values.panel.deviceId, 255);  // the low 8 bits of the file's value

  // The load button reads the same way, with its own messages.
  host_.messages.clear();
  EXPECT_EQ(file.LoadPath(path_), loaded);
  ASSERT_GE(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages.back().text, tooLarge ? unreadable : LoadText(loaded ? 209 : 207));
  host_.messages.pop_back();
  EXPECT_TRUE(onlyRefusalNote());
  ExpectFileUnchanged();
}

TEST_P(BadFileTest, DebugSwitchesTakeWhatTheyCanAndKeepTheFile) {
  const std::string debugPath = (folder_.path() / "debug.ini").string();
  WriteBytes(debugPath, text_);
  const DebugSwitches d = ReadDebugSwitches(folder_.path().string());
  EXPECT_LE(d.path.size(), 260u);
  if (d.infinite != 0) {
    EXPECT_FALSE(d.csvAutoSave.empty());
  }
  EXPECT_EQ(ReadBytes(debugPath), text_);
}

TEST_P(BadFileTest, SavingOverItKeepsWhatItDoesNotOwnAndReadsBack) {
  SettingsWorkingCopy copy;
  copy.values.id = 42;
  copy.values.testCount = 777;
  copy.values.name = "COM7";
  if (text_.size() > kMaxProfileFileBytes) {
    // Too large to be read, so never replaced by a file that lost what it held.
    EXPECT_FALSE(WriteSettingsFile(path_, copy, 127));
    EXPECT_FALSE(SaveInitSettingsFile(path_, SetupValues{}, 125));
    ExpectFileUnchanged();
    return;
  }
  ASSERT_TRUE(WriteSettingsFile(path_, copy, 127));
  SettingsWorkingCopy back;
  ASSERT_TRUE(ReadSettingsFile(path_, back));
  EXPECT_EQ(back.values.id, 42);
  EXPECT_EQ(back.values.testCount, 777);
  EXPECT_EQ(back.values.name, "COM7");

  SetupValues values;
  values.panel.deviceIdText.Set(17);
  values.panel.deviceId = 17;
  ASSERT_TRUE(SaveInitSettingsFile(path_, values, 125));
  SetupValues loaded;
  ASSERT_TRUE(ReadInitSettings(
      [&] {
        ProfileDocument doc;
        doc.Load(path_);
        return doc;
      }(),
      loaded));
  EXPECT_EQ(loaded.panel.deviceId, 17);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                           return std::string(info.param.name);
                         });

// Duplicate sections and keys read like the platform: the first section of a name, and in it
// the first key of a name; the keys of a later section of the same name are not seen.
TEST(DuplicateEntriesTest, FirstSectionAndFirstKeyWin) {
  TempFolder folder;
  const std::string path = folder.File("dup.ini");
  WriteBytes(path,
             "[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\nID=5\r\nID=7\r\n[COM]\r\nSPEED=9600\r\n"
             "[base]\r\nID=9\r\nTEST_COUNT=3\r\n[COM]\r\nSPEED=1200\r\nDATA=7\r\n");
  SettingsWorkingCopy copy;
  ASSERT_TRUE(ReadSettingsFile(path, copy));
  const MonitorSettings s = ValuesOf(copy);
  EXPECT_EQ(s.id, 5);
  EXPECT_EQ(s.speed, 9600);
  EXPECT_EQ(s.testCount, 100);  // only in the second [BASE]: missing
  EXPECT_EQ(s.data, 8);
}

// Values outside every range are taken as they stand by the monitoring program (the run uses
// them, the dialog validates them), and fall back to the listed positions for line settings.
TEST(OutOfRangeValuesTest, MonitorTakesThemAsTheyStandAndTheDialogFallsBack) {
  SetStringTable(MonitorStringTable());
  TempFolder folder;
  const std::string path = folder.File("range.ini");
  WriteBytes(path,
             "[BASE]\r\nVERSION=127\r\nID=999\r\nTEST_COUNT=-5\r\n[COM]\r\nSPEED=12345\r\n"
             "DATA=9\r\nPARITY=7\r\nSTOP=1\r\n[COMMON]\r\nBLOCK_BYTE=0\r\nNEXT_WAIT=-1\r\n"
             "[READ]\r\nMULTIPLE_BLOCK=100000\r\nTIMEOUT=-2147483648\r\n");
  VirtualLoop loop;
  VirtualHost host(loop);
  MonitorSettings live;
  std::string currentPath;
  std::string countText;
  ASSERT_EQ(LoadStartupSettingsFile(path, live, currentPath, countText, host),
            StartupFileResult::kRead);
  EXPECT_EQ(live.id, 999);
  EXPECT_EQ(live.speed, 12345);
  EXPECT_EQ(live.blockByte, 0);
  EXPECT_EQ(live.read.multipleBlock, 100000);
  EXPECT_EQ(live.read.timeout, INT_MIN);
  EXPECT_EQ(countText, "-5");

  SettingsWorkingCopy copy;
  ASSERT_TRUE(ReadSettingsFile(path, copy));
  EXPECT_EQ(copy.baudPosition, 8);      // 115200
  EXPECT_EQ(copy.dataBitsPosition, 1);  // 8
  EXPECT_EQ(copy.parityPosition, 0);    // none
  EXPECT_EQ(copy.stopBitsPosition, 0);  // one stop bit
}

// ---------------------------------------------------------------------------------------------
// Targets that cannot be written.

struct Target {
  const char* name;
  // Makes the target path inside `folder` (and whatever it needs); empty: skip the case.
  std::function<std::string(const std::filesystem::path& folder)> make;
};

std::vector<Target> UnwritableTargets() {
  return {
      {"folder_missing",
       [](const std::filesystem::path& f) { return (f / "missing" / "x.ini").string(); }},
      {"folder_is_a_file",
       [](const std::filesystem::path& f) {
         WriteBytes((f / "plain").string(), "not a folder");
         return (f / "plain" / "x.ini").string();
       }},
      {"folder_read_only",
       [](const std::filesystem::path& f) -> std::string {
         // The superuser writes into read-only folders all the same.
         if (geteuid() == 0) return {};
         std::filesystem::create_directories(f / "ro");
         chmod((f / "ro").c_str(), 0555);
         return (f / "ro" / "x.ini").string();
       }},
      {"target_is_a_folder",
       [](const std::filesystem::path& f) {
         std::filesystem::create_directories(f / "x.ini");
         return (f / "x.ini").string();
       }},
  };
}

// A full disk: writes beyond `bytes` fail with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The three writers of the programs, each returning whether the file was written.
struct Writers {
  MonitorSettings settings;
  RecordingView view;
  MeasurementStore store{view};

  bool MonitorSettingsFile(const std::string& path) {
    SettingsWorkingCopy copy;
    return WriteSettingsFile(path, copy, 127);
  }
  bool InitSettings(const std::string& path) {
    SetupValues values;
    return SaveInitSettingsFile(path, values, 125);
  }
  bool Report(const std::string& path) {
    ReportData data;
    data.settings = &settings;
    data.store = &store;
    data.versionText = "1.27";
    data.testCount = 1;
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    return WriteReport(path, when, data);
  }
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class UnwritableTargetTest : public ::testing::TestWithParam<Target> {};

TEST_P(UnwritableTargetTest, EveryWriterSaysSoAndLeavesNothingBehind) {
  TempFolder folder;
  const std::string path = GetParam().make(folder.path());
  if (path.empty()) GTEST_SKIP() << "not possible for this user";
  const std::string listing = folder.Listing();
  Writers w;
  EXPECT_FALSE(w.MonitorSettingsFile(path));
  EXPECT_FALSE(w.InitSettings(path));
  EXPECT_FALSE(w.Report(path));
  EXPECT_EQ(folder.Listing(), listing);
  chmod((folder.path() / "ro").c_str(), 0755);  // so that the folder can be removed
}

INSTANTIATE_TEST_SUITE_P(Targets, UnwritableTargetTest, ::testing::ValuesIn(UnwritableTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

TEST(FullDiskTest, EveryWriterSaysSoAndKeepsTheFileThatWasThere) {
  TempFolder folder;
  const std::string path = folder.File("full.ini");
  const std::string before = std::string(kMonitorFile) + kInitFile;
  WriteBytes(path, before);
  const std::string listing = folder.Listing();
  Writers w;
  {
    FileSizeLimit full(64);
    EXPECT_FALSE(w.MonitorSettingsFile(path));
    EXPECT_FALSE(w.InitSettings(path));
    EXPECT_FALSE(w.Report(path));
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(folder.Listing(), listing);
}

// The temporary file a long run's records go to fills up after one block (the second block is
// written only in part): that block is read back from the file, every later record stays in
// memory, and the run loses none of them.
TEST(FullDiskTest, RecordsOfALongRunAreKeptWhenTheirTemporaryFileFills) {
  constexpr std::size_t kCount = 4 * RecordLog::kBlock + 3;
  RecordLog log;
  {
    FileSizeLimit full(RecordLog::kBlock * sizeof(CycleRecord) + 1000);
    for (std::size_t n = 0; n < kCount; ++n) {
      CycleRecord r;
      r.cmd[kWrite].timeUnits = static_cast<uint16_t>(n);
      log.Append(r);
    }
  }
  EXPECT_EQ(log.InMemory(), kCount - RecordLog::kBlock);
  std::size_t seen = 0;
  bool inOrder = true;
  EXPECT_TRUE(log.ForEach([&](const CycleRecord& r) {
    inOrder = inOrder && r.cmd[kWrite].timeUnits == static_cast<uint16_t>(seen++);
  }));
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(seen, kCount);
}

// The setting program's save button tells a failed write apart from a saved file.
TEST(FullDiskTest, SetupSaveButtonReportsTheFailureWithThePath) {
  SetStringTable(SetupStringTable());
  TempFolder folder;
  VirtualLoop loop;
  VirtualHost host(loop);
  SetupValues values;
  values.panel.SetPorts({"COM3"}, "");
  InitSettingsFile file(host, values, 125);
  const std::string path = (folder.path() / "missing" / "TAGPREP.ini").string();
  host.paths.push_back(path);
  EXPECT_FALSE(file.Save());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text, LoadText(210));
  EXPECT_NE(host.messages[0].text.find(path), std::string::npos);
}

// A target that is not a regular file. A save must write through a symbolic link (the file it
// names changes, the link stays). A path that names a FIFO or a device (a user who picks
// /dev/full, or an "x.ini" FIFO in the settings folder) must be refused at once: reading it never
// ends (a FIFO blocks, /dev/zero and /dev/full never run out), and the atomic replacement would
// rename a regular file over the node (over /dev/full itself, for a program with the rights to
// write into /dev).
TEST(NonRegularTargetTest, SaveWritesThroughASymbolicLink) {
  TempFolder folder;
  const std::string shared = folder.File("shared.ini");
  WriteBytes(shared, kMonitorFile);
  const std::string link = folder.File("link.ini");
  std::filesystem::create_symlink(shared, link);
  SettingsWorkingCopy copy;
  copy.values.id = 42;
  EXPECT_TRUE(WriteSettingsFile(link, copy, 127));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  SettingsWorkingCopy back;
  ASSERT_TRUE(ReadSettingsFile(shared, back));
  EXPECT_EQ(back.values.id, 42);
}

TEST(NonRegularTargetTest, FifoIsRefusedAtOnceAndStaysAFifo) {
  TempFolder folder;
  const std::string fifo = folder.File("x.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // In a child of its own, so that a reader that blocks on the FIFO ends with the alarm.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(3);
    Writers w;
    SettingsWorkingCopy copy;
    const bool refused = !ReadSettingsFile(fifo, copy) && !w.MonitorSettingsFile(fifo) &&
                         !w.InitSettings(fifo) && !w.Report(fifo) &&
                         NewestSettingsFile(folder.path().string()).empty();
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "a reader blocked on the FIFO";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
