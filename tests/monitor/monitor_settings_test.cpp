/*
 * Checks how settings travel between INI files, the live record, the dialog's working copy and the
 * serial link. The start-up tests write files into a temporary folder, run the load once and look
 * at the settings, the chosen path, the messages and the port opened on a simulated link. The
 * dialog tests load into a working copy, which holds list positions for the line settings;
 * WorkingCopyOf and ValuesOf convert between those positions and the stored values. The saving
 * tests write such a copy and read the file back.
 */
#include "monitor/settings/monitor_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/profile_file.h"
#include "base/recording_view.h"
#include "base/utf8_text.h"
#include "base/virtual_host.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/startup_load.h"
#include "monitor_test_support.h"
#include "sim/sim_link.h"

namespace {

namespace fs = std::filesystem;

// Dates a file back from now, so that tests can order files by age without waiting between writes.
void SetAge(const std::string& path, std::chrono::milliseconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// The start-up load against a settings folder, with an in-process link.
class StartupLoadTest : public MonitorTexts {
 protected:
  StartupLoadTest() : host(loop), link(loop, device) {}

  // Runs the start-up load on the fixture's own state, which lets a test call it repeatedly. The
  // lookup counter restarts each time and so speaks for the latest load only; link notifications
  // are dropped.
  PortOpenResult Load(const std::string& adapter = "") {
    adapterLookups = 0;
    return StartupLoad(
        folder.Path(), live, currentPath, countText, link, [](LinkNotification) {}, debug, host,
        view,
        [&] {
          ++adapterLookups;
          return adapter;
        });
  }

  TempFolder folder;
  // The loop and the device come before the host and the link, whose constructors are given them.
  VirtualLoop loop;
  DeviceModel device;
  VirtualHost host;
  SimLink link;
  RecordingView view;
  MonitorSettings live;
  DebugSwitches debug;
  std::string currentPath;
  std::string countText = "100";
  int adapterLookups = 0;
};

TEST_F(StartupLoadTest, NoFolderKeepsProgramDefaultsAndLooksForTheAdapter) {
  fs::remove_all(folder.Path());
  // The lookup is made but answers with an empty name, so there is no port to try; this is
  // reported by the return value alone, without a message.
  EXPECT_EQ(Load(), PortOpenResult::kNoPort);
  EXPECT_EQ(live, MonitorSettings{});
  EXPECT_EQ(live.read.multipleBlock, 2);
  EXPECT_EQ(live.write.extBlock, 2);
  EXPECT_TRUE(currentPath.empty());
  EXPECT_EQ(adapterLookups, 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(StartupLoadTest, FileWithOnlyVersionGivesMissingKeyDefaults) {
  WriteText(folder.File("a.ini"), "[BASE]\r\nVERSION=127\r\n");
  Load("ttyUSB0");
  MonitorSettings expected;
  // A key missing from an accepted file gives 1 block here, whereas a start without any file keeps
  // the program's default of 2. The two sets of defaults must not be merged.
  for (BlockCommandSettings* s : {&expected.read, &expected.write}) {
    s->multipleBlock = 1;
    s->extBlock = 1;
  }
  expected.name = "ttyUSB0";  // NAME missing: the adapter's port
  EXPECT_EQ(live, expected);
  EXPECT_EQ(currentPath, folder.File("a.ini"));
  EXPECT_EQ(link.Port(), "ttyUSB0");
  EXPECT_EQ(view.Text(ctl::kDeviceId), "0");
}

TEST_F(StartupLoadTest, NewestFileWinsWhateverItsName) {
  WriteText(folder.File("z_old.ini"), "[BASE]\nVERSION=127\nID=1\n");
  WriteText(folder.File("a_new.INI"), "[BASE]\nVERSION=127\nID=2\nTEST_COUNT=7\n");
  WriteText(folder.File("newer.txt"), "[BASE]\nVERSION=127\nID=3\n");
  // This folder and newer.txt keep the current time, so either would win if the search did not
  // pass over folders and other extensions. The capital .INI must still count.
  fs::create_directory(folder.File("dir.ini"));
  SetAge(folder.File("z_old.ini"), std::chrono::hours(2));
  SetAge(folder.File("a_new.INI"), std::chrono::hours(1));
  Load();
  EXPECT_EQ(currentPath, folder.File("a_new.INI"));
  EXPECT_EQ(live.id, 2);
  EXPECT_EQ(countText, "7");
  EXPECT_EQ(view.Text(ctl::kDeviceId), "2");
  EXPECT_EQ(view.Text(ctl::kCountBox), "7");
}

TEST_F(StartupLoadTest, FilesOfTheSameSecondKeepTheFirstMet) {
  WriteText(folder.File("one.ini"), "[BASE]\nVERSION=127\n");
  WriteText(folder.File("two.ini"), "[BASE]\nVERSION=127\n");
  // Rounded down to a whole second, so that adding 100 ms and 900 ms stays within that second. The
  // 800 ms between the files must then not decide.
  const auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                      std::chrono::hours(1);
  fs::last_write_time(folder.File("one.ini"), second + std::chrono::milliseconds(100));
  fs::last_write_time(folder.File("two.ini"), second + std::chrono::milliseconds(900));
  // Directory order is not specified, so the expected file is taken from an iteration instead of
  // being named.
  const std::string first = fs::directory_iterator(folder.Path())->path().string();
  EXPECT_EQ(NewestSettingsFile(folder.Path()), first);
}

TEST_F(StartupLoadTest, VersionCheck) {
  struct Case {
    // 110 is the lowest version accepted, and a missing version is refused like one too low.
    const char* text;
    bool accepted;
  } cases[] = {{"[BASE]\nVERSION=109\nID=5\n", false},
               {"[BASE]\nVERSION=110\nID=5\n", true},
               {"[BASE]\nID=5\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(folder.File("s.ini"), c.text);
    live = MonitorSettings{};
    host.messages.clear();
    Load();
    EXPECT_EQ(live.id, c.accepted ? 5 : 0);
    // The third case follows an accepted file, so the empty path there shows that a refusal also
    // clears the path set by the load before.
    EXPECT_EQ(currentPath, c.accepted ? folder.File("s.ini") : "");
    ASSERT_EQ(host.messages.size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      EXPECT_EQ(host.messages[0].text,
                "INIファイルのフォーマットが異常です。デフォルト値で起動します。");
      EXPECT_EQ(host.messages[0].caption, "Corvane R/W Monitoring Software");
    }
  }
}

TEST_F(StartupLoadTest, LineSettingsAreUsedAsStoredAndShownAsListPositions) {
  WriteText(folder.File("s.ini"), "[COM]\nNAME=COM7\nSPEED=12345\nSTOP=1\n[BASE]\nVERSION=127\n");
  EXPECT_EQ(Load(), PortOpenResult::kOpened);
  // The file names its port, so the adapter is not asked for.
  EXPECT_EQ(adapterLookups, 0);
  EXPECT_EQ(link.Port(), "COM7");
  EXPECT_EQ(link.HostLine().baud, 12345u);
  EXPECT_EQ(link.HostLine().stopBits, 1);
  EXPECT_TRUE(view.Enabled(ctl::kStart));

  // Neither value is in its list. Speed 12345 goes to position 8, which reads back as 115200, and
  // stop value 1 goes to position 0, which reads back as 0. Passing through the working copy
  // therefore changes such values, while the link above got them as stored.
  SettingsWorkingCopy copy = WorkingCopyOf(live);
  EXPECT_EQ(copy.baudPosition, 8);
  EXPECT_EQ(copy.stopBitsPosition, 0);
  const MonitorSettings applied = ValuesOf(copy);
  EXPECT_EQ(applied.speed, 115200);
  EXPECT_EQ(applied.stop, 0);
}

TEST_F(StartupLoadTest, PortThatCannotBeOpenedIsNamedInTheMessage) {
  WriteText(folder.File("s.ini"), "[COM]\nNAME=COM9\n[BASE]\nVERSION=127\n");
  link.failingPorts.insert("COM9");
  link.failingPortReason = "Access is denied.";
  // Disabled beforehand, so that the check at the end can tell whether a failed open enabled it.
  view.SetEnabled(ctl::kStart, false);
  EXPECT_EQ(Load(), PortOpenResult::kFailed);
  ASSERT_EQ(host.messages.size(), 1u);
  // The system's reason on a line of its own.
  EXPECT_EQ(host.messages[0].text, "COM9がオープンできません\nAccess is denied.");
  EXPECT_FALSE(view.Enabled(ctl::kStart));
}

// A name longer than the platform's 259 characters is cut between two characters, so the message
// shows no broken one; the file is Notepad's "Unicode" save, which reads like any other.
TEST_F(StartupLoadTest, OverlongJapanesePortNameIsCutBetweenCharacters) {
  const std::string port = "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88";  // "ポート"
  std::string name;
  // Nine bytes a turn, 9000 in all, far beyond the limit.
  for (int i = 0; i < 1000; ++i) name += port;
  WriteText(
      folder.File("s.ini"),
      "\xFF\xFE" + Utf16BytesFromUtf8("[COM]\rNAME=" + name + "\r[BASE]\rVERSION=127\r", false));
  // Each character takes three bytes, so byte 259 would be the first of the 87th; the cut falls
  // back to 258 = 86 * 3.
  const std::string cut = name.substr(0, 258);  // 86 whole characters
  link.failingPorts.insert(cut);
  // Only the cut name is set to fail, so this result shows that the link was asked for exactly
  // that name.
  EXPECT_EQ(Load(), PortOpenResult::kFailed);
  EXPECT_EQ(live.name, cut);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, cut + "がオープンできません");
}

TEST_F(StartupLoadTest, TraceFollowsTheLogSwitch) {
  WriteText(folder.File("s.ini"), "[COM]\nNAME=COM3\n[BASE]\nVERSION=127\n");
  debug.log = 1;
  debug.path = "/var/tmp/trace";
  Load();
  EXPECT_TRUE(link.traceEnabled);
  EXPECT_EQ(link.traceFolder, "/var/tmp/trace");
}

// With INFINITE=1 a report folder that is absent, missing on disk or a plain file is replaced by
// the folder debug.ini lies in. Without it the value is kept as written, even if nothing exists
// there. A trailing slash survives.
TEST_F(StartupLoadTest, DebugSwitchesAndTheAutomaticReportFolder) {
  const std::string reports = folder.File("reports");
  fs::create_directory(reports);
  WriteText(folder.File("a_file"), "x");
  struct Case {
    std::string ini;
    std::string csvAutoSave;
  } cases[] = {
      {"[DEBUG]\nINFINITE=1\n", folder.Path()},
      {"[DEBUG]\nINFINITE=1\nCSV_AUTO_SAVE=" + reports + "/\n", reports + "/"},
      {"[DEBUG]\nINFINITE=1\nCSV_AUTO_SAVE=" + folder.File("a_file") + "\n", folder.Path()},
      {"[DEBUG]\nINFINITE=1\nCSV_AUTO_SAVE=" + folder.File("none") + "\n", folder.Path()},
      {"[DEBUG]\nCSV_AUTO_SAVE=" + folder.File("none") + "\n", folder.File("none")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteText(folder.File("debug.ini"), c.ini);
    EXPECT_EQ(ReadDebugSwitches(folder.Path()).csvAutoSave, c.csvAutoSave);
  }
  // The section name matches in lower case too, and AUX=x, not being a number, reads as 0.
  WriteText(folder.File("debug.ini"),
            "[debug]\nLOG=1\nPATH=/tmp/x\nSTART=2\nAUX=x\nINFINITE=1\nRECONNECT=600\n");
  const DebugSwitches d = ReadDebugSwitches(folder.Path());
  EXPECT_EQ(d.reconnect, 600);
  EXPECT_EQ(d.log, 1);
  EXPECT_EQ(d.path, "/tmp/x");
  EXPECT_EQ(d.start, 2);
  EXPECT_EQ(d.aux, 0);
  ShowEndlessModeLabel(d, view);
  EXPECT_EQ(view.Text(ctl::kEndlessLabel), "永久モード");
  EXPECT_TRUE(view.Get(ctl::kEndlessLabel).visible);

  // Without the file the switches read as 0.
  fs::remove(folder.File("debug.ini"));
  EXPECT_EQ(ReadDebugSwitches(folder.Path()).infinite, 0);
  EXPECT_EQ(ReadDebugSwitches(folder.Path()).reconnect, 0);
  WriteText(folder.File("debug.ini"), "[DEBUG]\nRECONNECT=-5\n");
  EXPECT_EQ(ReadDebugSwitches(folder.Path()).reconnect, 0);  // no wait: the run ends at once
  fs::remove(folder.File("debug.ini"));
  EXPECT_EQ(SettingsFolderOf(folder.Path()), folder.File("INI"));
}

class SettingsFileTest : public MonitorTexts {
 protected:
  TempFolder folder;
  VirtualLoop loop;
  VirtualHost host{loop};
};

TEST_F(SettingsFileTest, DialogLoadStoresPositionsAndKeepsThePortShown) {
  // The file has no NAME. The dialog then keeps COM4, where the start-up load would put in the
  // adapter's port.
  WriteText(folder.File("s.ini"),
            "[BASE]\nVERSION=127\nID=9\n[COM]\nSPEED=12345\nDATA=7\nPARITY=2\nSTOP=1\n");
  SettingsWorkingCopy copy = WorkingCopyOf(MonitorSettings{});
  copy.values.name = "COM4";
  std::string path;
  ASSERT_TRUE(LoadSettingsForDialog(folder.File("s.ini"), copy, path, host));
  EXPECT_EQ(path, folder.File("s.ini"));
  EXPECT_EQ(copy.values.name, "COM4");
  EXPECT_EQ(copy.values.id, 9);
  EXPECT_EQ(copy.baudPosition, 8);
  EXPECT_EQ(copy.dataBitsPosition, 0);
  EXPECT_EQ(copy.parityPosition, 2);
  EXPECT_EQ(copy.stopBitsPosition, 0);
  EXPECT_EQ(copy.values.speed, 115200);  // only the positions are taken from the file
  // Position 0 of the data bits list stands for 7, so the file's value comes back through the
  // position.
  EXPECT_EQ(ValuesOf(copy).data, 7);
}

TEST_F(SettingsFileTest, DialogLoadRefusesOtherFilesAndChangesNothing) {
  // INIT_VER does not pass for VERSION, which is how this other kind of INI file is told apart.
  WriteText(folder.File("prep.ini"), "[BASE]\nINIT_VER=127\nID=9\n");
  SettingsWorkingCopy copy = WorkingCopyOf(MonitorSettings{});
  const MonitorSettings before = copy.values;
  std::string path;
  EXPECT_FALSE(LoadSettingsForDialog(folder.File("prep.ini"), copy, path, host));
  EXPECT_EQ(copy.values, before);
  // The path is set even on a refusal, unlike at start-up, so only the return value tells whether
  // the file was loaded.
  EXPECT_EQ(path, folder.File("prep.ini"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Corvane R/W の設定ファイルではありません");
}

// A choice outside its list is not loaded into the dialog at all: the message names every such
// value in the file's order; the last entries of the lists load.
TEST_F(SettingsFileTest, DialogLoadRefusesChoicesOutsideTheirLists) {
  // WRITE stands before COMMON here, but the message lists BASE, COMMON, READ, WRITE, the order in
  // which settings are saved. The read command is reported although reading is disabled, and the
  // valid ID=9 is not taken over either.
  WriteText(folder.File("bad.ini"),
            "[BASE]\nVERSION=127\nID=9\nPROTOCOL=9\n[WRITE]\nCMD=7\n[COMMON]\nDATA_RATE=2\n"
            "[READ]\nENABLE=0\nCMD=-1\n");
  SettingsWorkingCopy copy = WorkingCopyOf(MonitorSettings{});
  const MonitorSettings before = copy.values;
  std::string path;
  EXPECT_FALSE(LoadSettingsForDialog(folder.File("bad.ini"), copy, path, host));
  EXPECT_EQ(copy.values, before);
  EXPECT_EQ(path, folder.File("bad.ini"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "設定ファイルに一覧にない値があります。このファイルは読み込みませんでした。\n"
            "[BASE] PROTOCOL=9\n[COMMON] DATA_RATE=2\n[READ] CMD=-1\n[WRITE] CMD=7");

  host.messages.clear();
  WriteText(folder.File("last.ini"),
            "[BASE]\nVERSION=127\nPROTOCOL=7\nRX_INPUT=1\nRX_INPUT_AUTO=1\n[COMMON]\n"
            "SUB_CARRIER=1\nDATA_RATE=0\nOPTION_WRITE=1\n[READ]\nCMD=2\n[WRITE]\nCMD=2\n");
  ASSERT_TRUE(LoadSettingsForDialog(folder.File("last.ini"), copy, path, host));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(copy.values.protocol, 7);
  EXPECT_EQ(copy.values.write.cmd, 2);
  EXPECT_TRUE(ValuesOutsideLists(copy.values).empty());
}

TEST_F(SettingsFileTest, SavingDefaultsWritesEveryKeyInOrder) {
  const std::string path = folder.File("TAGSCOPE.ini");
  // The version comes from the caller and is not part of the settings record.
  ASSERT_TRUE(WriteSettingsFile(path, WorkingCopyOf(MonitorSettings{}), 127));
  const std::string expected =
      "[COM]\r\nNAME=\r\nSPEED=115200\r\nDATA=8\r\nPARITY=0\r\nSTOP=0\r\n"
      "[BASE]\r\nVERSION=127\r\nID=0\r\nRX_INPUT=0\r\nRX_INPUT_AUTO=0\r\nPROTOCOL=2\r\n"
      "TEST_COUNT=100\r\n"
      "[COMMON]\r\nSUB_CARRIER=0\r\nDATA_RATE=1\r\nOPTION_WRITE=0\r\nBLOCK_BYTE=8\r\n"
      "NEXT_WAIT=250\r\n"
      "[READ]\r\nCMD=0\r\nENABLE=1\r\nSINGLE_START=0\r\nMULTIPLE_START=0\r\nMULTIPLE_BLOCK=2\r\n"
      "EXT_START=0\r\nEXT_BLOCK=2\r\nCMD_BLOCK=2\r\nTIMEOUT=5000\r\nBYTE=8\r\nVERIFY=0\r\n"
      "[WRITE]\r\nCMD=0\r\nENABLE=1\r\nSINGLE_START=0\r\nMULTIPLE_START=0\r\nMULTIPLE_BLOCK=2\r\n"
      "EXT_START=0\r\nEXT_BLOCK=2\r\nCMD_BLOCK=2\r\nTIMEOUT=5000\r\nBYTE=8\r\n"
      "[INVENTORY]\r\nTIMEOUT=200\r\n";
  // Blank lines between sections are the profile writer's business; the keys are ours.
  std::string written = ReadText(path);
  std::string compact;
  // Drops empty lines and joins the rest. If the last line has no line end, find gives npos:
  // substr then takes what is left and p moves to the end, which stops the loop.
  for (std::size_t p = 0; p < written.size();) {
    const std::size_t e = written.find("\r\n", p);
    const std::string line = written.substr(p, e - p);
    if (!line.empty()) compact += line + "\r\n";
    p = e == std::string::npos ? written.size() : e + 2;
  }
  EXPECT_EQ(compact, expected);

  // Read back, the file gives the same record.
  SettingsWorkingCopy back = WorkingCopyOf(MonitorSettings{});
  // A value the file does not hold, so the comparison below fails if reading leaves the old one in
  // place.
  back.values.read.multipleBlock = 77;
  ASSERT_TRUE(ReadSettingsFile(path, back));
  EXPECT_EQ(ValuesOf(back), MonitorSettings{});
}

TEST_F(SettingsFileTest, SavingIntoAnExistingFileKeepsItsOtherContent) {
  const std::string path = folder.File("s.ini");
  // The comment, the USER section and the OWN key are unknown to the program and must outlive the
  // save, while VERSION goes from 110 to 127.
  WriteText(path, "; note\r\n[USER]\r\nX=1\r\n[BASE]\r\nVERSION=110\r\nOWN=abc\r\nID=3\r\n");
  SettingsWorkingCopy copy = WorkingCopyOf(MonitorSettings{});
  copy.values.id = 12;
  // Position 4 of the speed list is 9600; the file gets the speed, not the position.
  copy.baudPosition = 4;
  ASSERT_TRUE(WriteSettingsFile(path, copy, 127));
  ProfileDocument doc;
  ASSERT_TRUE(doc.Load(path));
  EXPECT_EQ(doc.GetInt("USER", "X", 0), 1);
  EXPECT_EQ(doc.GetString("BASE", "OWN", ""), "abc");
  EXPECT_EQ(doc.GetInt("BASE", "VERSION", 0), 127);
  EXPECT_EQ(doc.GetInt("BASE", "ID", 0), 12);
  EXPECT_EQ(doc.GetInt("COM", "SPEED", 0), 9600);
  // Searching backwards from position 0 can match only there, so this asks whether the file still
  // starts with the note.
  EXPECT_EQ(ReadText(path).rfind("; note\r\n", 0), 0u);
}

}  // namespace
