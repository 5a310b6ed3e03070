/*
 * Runs InitSettingsFile against a virtual host and real files in a temporary folder, checking
 * which bytes a save writes and which values a load puts into SetupValues. A test queues the file
 * dialog's answer in host_.paths, calls Save or Load, then reads the messages, dialogs and values
 * left behind. LoadPath is handed its path and StartupLoad looks for one itself, so neither needs
 * a queued answer. Numbers given to Text are message numbers, so the checks hold whatever the
 * wording is.
 */
#include "setup/engine/init_settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/product_version.h"
#include "base/utf8_text.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "setup_test_support.h"

namespace fs = std::filesystem;

namespace {

class InitFileTest : public ::testing::Test {
 protected:
  // The folder name joins the seed and the test's name, so tests of one run do not share files. It
  // is emptied first because a run that broke off may have left files that would spoil the file
  // count or the newest-file search.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tagprep-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Creates missing parent folders, which the INI subfolder of the startup tests relies on. Binary
  // mode keeps the line ends as given, and the unnamed stream closes at the end of its statement,
  // so the text is on disk before a load reads it.
  void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Holds every message since the test began or last cleared the list; comparing the whole vector
  // therefore also proves that no further message was shown.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : host_.messages) out.push_back(m.text);
    return out;
  }

  // Members are built in this order and file_ is given host_ and values_, as host_ is given loop_,
  // so file_ has to stay last.
  fs::path dir_;
  VirtualLoop loop_;
  VirtualHost host_{loop_};
  SetupValues values_;
  InitSettingsFile file_{host_, values_, VersionNumber()};
};

TEST_F(InitFileTest, SaveWritesEveryKeyInTableOrderWithTheVersionNumber) {
  values_.panel.SetPorts({"COM4"}, "");
  // The panel holds list positions while the file holds mostly real values: baud 4 is written as
  // SPEED=9600, dataBits 0 as DATA=7 and stopBits 1 as STOP=2. Parity is the exception, its
  // position 1 being written as it is.
  values_.panel.baud = 4;
  values_.panel.dataBits = 0;
  values_.panel.parity = 1;
  values_.panel.stopBits = 1;
  host_.paths.push_back(PathOf("out.ini"));
  ASSERT_TRUE(file_.Save());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(210)});
  ASSERT_EQ(host_.fileDialogs.size(), 1u);
  EXPECT_EQ(host_.fileDialogs[0].initialPath, "TAGPREP.ini");
  EXPECT_EQ(file_.Path(), PathOf("out.ini"));

  const std::string expected =
      "[BASE]\r\nINIT_VER=125\r\nID=0\r\n"
      "[COM]\r\nNAME=COM4\r\nSPEED=9600\r\nDATA=7\r\nPARITY=1\r\nSTOP=2\r\n"
      "[CHANGE_COM]\r\nSPEED=115200\r\nDATA=8\r\nPARITY=0\r\nSTOP=0\r\n"
      "[ID]\r\nID=0\r\n"
      "[RF]\r\nRX_INPUT=0\r\nAUTO=1\r\nPROTOCOL=3\r\n"
      "[ISO]\r\nINVENTORY=3\r\nALL=7\r\nEOF_WAIT=7\r\n"
      "[ISO2]\r\nRF_OFF=1\r\nRF_ON=1\r\n"
      "[HOST]\r\nWAIT=0\r\nDUMMY=0\r\nIDLE=0\r\nFLASH=0\r\nTIMEOUT=0\r\nRETURN=0\r\n"
      "[ETC]\r\nLED_TIME=250\r\nRSSI=0\r\n";
  EXPECT_EQ(ReadFile(PathOf("out.ini")), expected);
}

TEST_F(InitFileTest, SavedFileLoadsBackIntoEveryValue) {
  values_.panel.SetPorts({"COM2", "COM7"}, "COM7");
  values_.panel.deviceIdText.text = "12";
  // Positions in the order baud, data bits, parity, stop bits. The values differ from one another,
  // so two fields swapped on the way to the file or back would show.
  values_.lineSettings = {3, 0, 2, 1};
  values_.id.newId.text = "5";
  values_.rf = {0, 1, 9};
  values_.iso15693.inventoryTimeout.text = "20";
  values_.iso2.rfOffTime.text = "100";
  values_.host.mainUnitTimeout.text = "482";
  values_.host.idleTime.text = "2500";
  values_.etc.ledHoldTime.text = "65534";
  values_.etc.rssiSelection = 1;
  host_.paths.push_back(PathOf("round.ini"));
  ASSERT_TRUE(file_.Save());

  // A second set of values, so that what is checked below can only have come from the file. COM7
  // is saved by name and has to be found again as position 1 of this list.
  SetupValues loaded;
  loaded.panel.SetPorts({"COM2", "COM7"}, "");
  InitSettingsFile other(host_, loaded, 125);
  host_.paths.push_back(PathOf("round.ini"));
  ASSERT_TRUE(other.Load());
  // Only the last message counts here, since the save before has already left its own in the same
  // list.
  EXPECT_EQ(host_.messages.back().text, Text(209));
  EXPECT_EQ(loaded.panel.portSelection, 1);
  EXPECT_EQ(loaded.panel.deviceIdText.text, "12");
  EXPECT_EQ(loaded.lineSettings.baud, 3);
  EXPECT_EQ(loaded.lineSettings.dataBits, 0);
  EXPECT_EQ(loaded.lineSettings.parity, 2);
  EXPECT_EQ(loaded.lineSettings.stopBits, 1);
  EXPECT_EQ(loaded.id.newId.text, "5");
  EXPECT_EQ(loaded.rf.dynamicSwitching, 0);
  EXPECT_EQ(loaded.rf.inputPath, 1);
  EXPECT_EQ(loaded.rf.protocol, 9);
  EXPECT_EQ(loaded.iso15693.inventoryTimeout.text, "20");
  EXPECT_EQ(loaded.iso2.rfOffTime.text, "100");
  EXPECT_EQ(loaded.host.mainUnitTimeout.text, "482");
  EXPECT_EQ(loaded.host.idleTime.text, "2500");
  EXPECT_EQ(loaded.etc.ledHoldTime.text, "65534");
  EXPECT_EQ(loaded.etc.rssiSelection, 1);
}

// Covers known, unknown and missing line values. A speed outside the list gives position 8
// (115200), though 230400 is known and gives 9; DATA=9, PARITY=3 and STOP=-1 fall back to 8 bits,
// no parity and one stop bit, as do missing keys.
TEST_F(InitFileTest, LineValuesLoadAsListPositions) {
  struct Case {
    const char* com;
    int baud, data, parity, stop;
  } cases[] = {
      {"SPEED=12345\nDATA=8\nPARITY=0\nSTOP=1\n", 8, 1, 0, 0},
      {"SPEED=600\nDATA=7\nPARITY=2\nSTOP=2\n", 0, 0, 2, 1},
      {"SPEED=230400\nDATA=9\nPARITY=3\nSTOP=-1\n", 9, 1, 0, 0},
      {"", 8, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf("line.ini");
    WriteFile(path, std::string("[BASE]\nINIT_VER=125\n[COM]\n") + c.com);
    SetupValues v;
    // These start away from the fallback positions 8, 1 and 0, so a load that merely left them
    // alone would fail the first, third and fourth case.
    v.panel.baud = 0;
    v.panel.dataBits = 0;
    v.panel.stopBits = 1;
    InitSettingsFile f(host_, v, 125);
    ASSERT_TRUE(f.LoadPath(path)) << c.com;
    EXPECT_EQ(v.panel.baud, c.baud) << c.com;
    EXPECT_EQ(v.panel.dataBits, c.data) << c.com;
    EXPECT_EQ(v.panel.parity, c.parity) << c.com;
    EXPECT_EQ(v.panel.stopBits, c.stop) << c.com;
  }
}

TEST_F(InitFileTest, MissingKeysTakeTheFileDefaults) {
  // 110 is the lowest version the tests see accepted; 109 is refused in the next test. The
  // defaults for missing keys are not those of fresh SetupValues: the inventory time-out becomes
  // 15 here, while an untouched object holds 3.
  WriteFile(PathOf("bare.ini"), "[BASE]\nINIT_VER=110\n");
  ASSERT_TRUE(file_.LoadPath(PathOf("bare.ini")));
  EXPECT_EQ(values_.iso15693.inventoryTimeout.text, "15");
  EXPECT_EQ(values_.iso15693.generalTimeout.text, "15");
  EXPECT_EQ(values_.iso15693.eofWait.text, "10");
  EXPECT_EQ(values_.iso2.rfOffTime.text, "5");
  EXPECT_EQ(values_.iso2.rfOnWait.text, "5");
  EXPECT_EQ(values_.etc.ledHoldTime.text, "250");
  EXPECT_EQ(values_.rf.dynamicSwitching, 0);
  EXPECT_EQ(values_.rf.protocol, 0);
  EXPECT_EQ(values_.panel.deviceIdText.text, "0");
}

TEST_F(InitFileTest, OldOrForeignFilesAreRefusedAndChangeNothing) {
  // ID and INVENTORY are there to show that the version is judged before any value is taken over:
  // neither 7 nor 9 may arrive.
  WriteFile(PathOf("old.ini"), "[BASE]\nINIT_VER=109\nID=7\n[ISO]\nINVENTORY=9\n");
  host_.paths.push_back(PathOf("old.ini"));
  EXPECT_FALSE(file_.Load());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(207)});
  EXPECT_EQ(values_.iso15693.inventoryTimeout.text, "3");
  EXPECT_EQ(values_.panel.deviceIdText.text, "0");
  // The path is remembered even though the file was refused.
  EXPECT_EQ(file_.Path(), PathOf("old.ini"));

  // A file that cannot be read says so, with its path.
  host_.messages.clear();
  EXPECT_FALSE(file_.LoadPath(PathOf("missing.ini")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(264) + PathOf("missing.ini")});
}

TEST_F(InitFileTest, LoadedOutOfRangeValueShowsAndIsRefusedOnWrite) {
  // Loading does not check the range of a text field: 50 is taken over and shown, and the page's
  // own validation then refuses it.
  WriteFile(PathOf("inv.ini"), "[BASE]\nINIT_VER=125\n[ISO]\nINVENTORY=50\n");
  ASSERT_TRUE(file_.LoadPath(PathOf("inv.ini")));
  EXPECT_EQ(values_.iso15693.inventoryTimeout.text, "50");
  EXPECT_EQ(values_.iso15693.ValidateInventory().message, Text(214));
}

TEST_F(InitFileTest, StartupWithoutFolderKeepsDefaultsAndProposesTagprepIni) {
  // SetUp made no INI subfolder, so there is nothing to load; that returns false without a
  // message, as it is no error.
  EXPECT_FALSE(file_.StartupLoad(dir_.string()));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(file_.Path(), "TAGPREP.ini");
  // An empty answer stands for a cancelled dialog, which makes Save return false.
  host_.paths.push_back(std::nullopt);
  EXPECT_FALSE(file_.Save());
  ASSERT_EQ(host_.fileDialogs.size(), 1u);
  EXPECT_EQ(host_.fileDialogs[0].initialPath, "TAGPREP.ini");
  EXPECT_EQ(host_.fileDialogs[0].defaultExt, "ini");
  EXPECT_EQ(host_.fileDialogs[0].filter, Text(208));
}

TEST_F(InitFileTest, StartupLoadsTheNewestFileAndReportsAForeignOne) {
  const fs::path ini = dir_ / "INI";
  WriteFile((ini / "old.ini").string(), "[BASE]\nINIT_VER=125\n[ID]\nID=1\n");
  WriteFile((ini / "new.ini").string(), "[BASE]\nINIT_VER=125\n[ID]\nID=2\n");
  WriteFile((ini / "notes.txt").string(), "[BASE]\nINIT_VER=125\n[ID]\nID=3\n");
  fs::create_directories(ini / "dir.ini");
  const auto t = fs::file_time_type::clock::now();
  // Times are set by hand because files written in quick succession may get equal ones. notes.txt
  // is the newest of all, so only its extension keeps it from being chosen.
  fs::last_write_time(ini / "old.ini", t - std::chrono::hours(1));
  fs::last_write_time(ini / "new.ini", t);
  fs::last_write_time(ini / "notes.txt", t + std::chrono::hours(1));
  EXPECT_TRUE(file_.StartupLoad(dir_.string()));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(values_.id.newId.text, "2");
  EXPECT_EQ(file_.Path(), (ini / "new.ini").string());

  WriteFile((ini / "foreign.ini").string(), "[BASE]\nVERSION=127\n");
  fs::last_write_time(ini / "foreign.ini", t + std::chrono::hours(2));
  SetupValues fresh;
  InitSettingsFile f(host_, fresh, 125);
  // The newest file alone is tried: new.ini is still there and valid, yet the ID stays 0 instead
  // of becoming 2.
  EXPECT_FALSE(f.StartupLoad(dir_.string()));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(237)});
  EXPECT_EQ(fresh.id.newId.text, "0");
  EXPECT_EQ(f.Path(), (ini / "foreign.ini").string());
}

TEST_F(InitFileTest, FilesWithTheSameTimeGoToTheFirstListed) {
  const fs::path ini = dir_ / "INI";
  for (const char* name : {"a.ini", "b.ini", "c.INI"}) WriteFile((ini / name).string(), "");
  const auto t = fs::file_time_type::clock::now();
  std::string first;
  // Directory order is unspecified, so the expected file is taken from the same kind of listing
  // instead of being assumed to be a.ini. c.INI may come first too, so the extension has to match
  // in either case.
  for (const auto& e : fs::directory_iterator(ini)) {
    fs::last_write_time(e.path(), t);
    if (first.empty()) first = e.path().string();
  }
  EXPECT_EQ(NewestIniFile(ini.string()), first);
}

TEST_F(InitFileTest, FailedSaveReportsThePathInsteadOfSuccess) {
  // PathOf only joins names, so the folder does not exist, and Save has to fail rather than create
  // it.
  const std::string path = PathOf("no-such-folder/out.ini");
  host_.paths.push_back(path);
  EXPECT_FALSE(file_.Save());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(238) + path});
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(InitFileTest, SaveKeepsWhatItDoesNotOwnAndReplacesInPlace) {
  const std::string path = PathOf("shared.ini");
  WriteFile(path,
            "; line profile 7\r\n[USER]\r\nOPERATOR=kato\r\n[HOST]\r\nWAIT=99\r\nNOTE=keep\r\n");
  host_.paths.push_back(path);
  ASSERT_TRUE(file_.Save());
  const std::string text = ReadFile(path);
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test: the foreign lines stay in front, and WAIT changes from 99 to 0 on its own line.
  EXPECT_EQ(text.rfind("; line profile 7\r\n[USER]\r\nOPERATOR=kato\r\n[HOST]\r\nWAIT=0\r\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("NOTE=keep\r\n"), std::string::npos);
  EXPECT_EQ(text.find("WAIT=99"), std::string::npos);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// Notepad's "Unicode" save with CR-only line ends and an overlong Japanese port name: read like
// any other file, the name cut between two characters, and a save writes UTF-16 again.
TEST_F(InitFileTest, WindowsToolsFileLoadsAndSavesInItsEncoding) {
  std::string name;
  // Each of the three characters takes 3 bytes in UTF-8, so the name is 9000 bytes long; the 258
  // bytes kept are a multiple of 3 and split no character.
  for (int i = 0; i < 1000; ++i) name += "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88";  // "ポート"
  const std::string path = PathOf("notepad.ini");
  // FF FE is the little-endian byte order mark, and the text after it has to be encoded in the
  // same order.
  WriteFile(path, "\xFF\xFE" + Utf16BytesFromUtf8("[BASE]\rINIT_VER=125\rID=7\r[COM]\rNAME=" +
                                                      name + "\r[HOST]\rWAIT=12\r",
                                                  false));
  ASSERT_TRUE(file_.LoadPath(path)) << ::testing::PrintToString(MessageTexts());
  EXPECT_EQ(values_.panel.deviceId, 7);
  EXPECT_EQ(values_.host.waitTime.value, 12);
  EXPECT_EQ(values_.panel.portName, name.substr(0, 258));  // 86 whole characters

  host_.paths.push_back(path);
  ASSERT_TRUE(file_.Save());
  const std::string saved = ReadFile(path);
  ASSERT_EQ(saved.substr(0, 2), "\xFF\xFE");
  const std::string text = Utf8FromUtf16Bytes(saved.substr(2), false);
  // The file came with bare CR line ends; the save writes CR LF.
  EXPECT_EQ(text.rfind("[BASE]\r\nINIT_VER=", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nWAIT=12\r\n"), std::string::npos) << text;
}

TEST_F(InitFileTest, SaveStopsAtTheFirstFailedValidationWithoutADialog) {
  // No path is queued, since validation has to fail before the dialog would open. LastValidation
  // then still tells which control should get the focus.
  values_.host.dummyBytes.text = "40";
  EXPECT_FALSE(file_.Save());
  EXPECT_TRUE(host_.fileDialogs.empty());
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{Text(218)});
  EXPECT_EQ(file_.LastValidation().focusId, 1024);
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(host_.messages[0].caption, Text(138));
}

}  // namespace
