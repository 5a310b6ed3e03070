#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "monitor/settings/monitor_settings.h"

namespace {

namespace fs = std::filesystem;

// Which names of the settings folder count as settings files ("*.ini"): a newer entry wins over
// an older "base.ini" only when its name matches.
TEST(NewestSettingsFile, NamesMatchTheIniPattern) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"newer.ini", true},  {"NEWER.INI", true},      {".ini", true}, {"a.b.ini", true},
      {"newer.txt", false}, {"newer.ini.bak", false}, {"ini", false}, {"newerini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::temp_directory_path() /
                            ("monitor_settings_names_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    std::ofstream(folder / "base.ini") << "[BASE]\nVERSION=127\n";
    std::ofstream(folder / c.name) << "[BASE]\nVERSION=127\n";
    fs::last_write_time(folder / "base.ini",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    const std::string expected = (folder / (c.matches ? c.name : "base.ini")).string();
    EXPECT_EQ(NewestSettingsFile(folder.string()), expected);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

}  // namespace
