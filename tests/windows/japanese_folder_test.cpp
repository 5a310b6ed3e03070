// Settings, report and initial-settings folders whose names the ANSI code page cannot spell: the
// programs carry paths as UTF-8, so every step from the folder text to the file system must read
// them so.
#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "base/string_table.h"
#include "base/utf8_path.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "base/wide_text_win32.h"
#include "monitor/engine/debug_switches.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/startup_load.h"
#include "monitor/settings/monitor_settings.h"
#include "resources/string_tables.h"
#include "setup/engine/init_settings_file.h"

namespace {

// A working folder "<temp>\設定フォルダ<pid>_<tick>" with its settings folder INI, made and
// removed with the wide functions alone.
class JapaneseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, base);
    ASSERT_GT(length, 0u);
    work_ = std::wstring(base, length) + L"\u8A2D\u5B9A\u30D5\u30A9\u30EB\u30C0" +
            std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    ASSERT_TRUE(CreateDirectoryW(work_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((work_ + L"\\INI").c_str(), nullptr));
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(work_), ec);
  }

  std::string Work() const { return NarrowUtf8(work_); }
  static void Write(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileW(WidenUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  static bool Exists(const std::string& path) {
    return GetFileAttributesW(WidenUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring work_;
  VirtualLoop loop_;
  VirtualHost host_{loop_};
};

TEST_F(JapaneseFolderTest, TheMonitoringSettingsLoadAndSaveThere) {
  SetStringTable(MonitorStringTable());
  // The working folder as the programs take it from the current directory.
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(work_.c_str()));
  std::error_code ec;
  const std::string work = Utf8FromPath(std::filesystem::current_path(ec));
  SetCurrentDirectoryW(before);
  EXPECT_EQ(work, Work());

  Write(work + "\\debug.ini", "[DEBUG]\r\nINFINITE=1\r\n");
  EXPECT_EQ(ReadDebugSwitches(work).infinite, 1);
  const std::string folder = SettingsFolderOf(work);
  const std::string file = folder + "\\TAGSCOPE.ini";
  Write(file, "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nID=9\r\nTEST_COUNT=42\r\n");
  EXPECT_EQ(NewestSettingsFile(folder), file);

  MonitorSettings live;
  std::string currentPath;
  std::string countText;
  EXPECT_EQ(LoadStartupSettingsFile(file, live, currentPath, countText, host_),
            StartupFileResult::kRead);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(currentPath, file);
  EXPECT_EQ(live.id, 9);
  EXPECT_EQ(countText, "42");

  // Saving over the file keeps what it holds and reads back.
  SettingsWorkingCopy copy = WorkingCopyOf(live);
  copy.values.testCount = 77;
  ASSERT_TRUE(WriteSettingsFile(file, copy, 127));
  SettingsWorkingCopy read;
  ASSERT_TRUE(ReadSettingsFile(file, read));
  EXPECT_EQ(read.values.testCount, 77);
  EXPECT_EQ(read.values.id, 9);
  EXPECT_EQ(read.values.name, "COM3");
}

TEST_F(JapaneseFolderTest, AReportNameAlreadyTakenThereGetsANumber) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 21;
  when.tm_hour = 10;
  const std::string first = UnusedReportPath(Work(), when);
  EXPECT_EQ(first, Work() + "\\20261221100000.csv");
  Write(first, "x");
  EXPECT_EQ(UnusedReportPath(Work(), when), Work() + "\\20261221100000_2.csv");
}

TEST_F(JapaneseFolderTest, TheInitialSettingsFileSavesAndLoadsThere) {
  SetStringTable(SetupStringTable());
  const std::string file = Work() + "\\INI\\TAGPREP.ini";
  SetupValues values;
  values.panel.SetPorts({"COM4"}, "");
  values.id.newId.text = "5";
  InitSettingsFile saving(host_, values, 125);
  host_.paths.push_back(file);
  ASSERT_TRUE(saving.Save());
  EXPECT_TRUE(Exists(file));
  EXPECT_EQ(NewestIniFile(Work() + "\\INI"), file);

  // The start-up load finds it in the settings folder of the working folder.
  SetupValues loaded;
  loaded.panel.SetPorts({"COM4"}, "");
  InitSettingsFile loading(host_, loaded, 125);
  const std::size_t messages = host_.messages.size();
  ASSERT_TRUE(loading.StartupLoad(Work()));
  EXPECT_EQ(host_.messages.size(), messages);
  EXPECT_EQ(loading.Path(), file);
  EXPECT_EQ(loaded.id.newId.text, "5");

  // Saving again over the file it read.
  values.id.newId.text = "6";
  host_.paths.push_back(file);
  ASSERT_TRUE(saving.Save());
  SetupValues again;
  again.panel.SetPorts({"COM4"}, "");
  InitSettingsFile reloading(host_, again, 125);
  ASSERT_TRUE(reloading.StartupLoad(Work()));
  EXPECT_EQ(again.id.newId.text, "6");
}

}  // namespace
