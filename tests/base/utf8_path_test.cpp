#include "base/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/path_join.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 texts of names in and outside every ANSI code page.
const char* const kNames[] = {"plain", "\xE8\xA8\xAD\xE5\xAE\x9A",  // 設定
                              "caf\xC3\xA9",                        // café
                              "\xE3\x83\xA2\xE3\x83\x8B\xE3\x82\xBF \xF0\x9F\x93\x81"};

TEST(Utf8Path, TextsGoToPathsAndBackUnchanged) {
  for (const char* name : kNames) {
    const fs::path path = PathFromUtf8(name);
    // Compared whole: the test library prints no char8_t strings.
    EXPECT_TRUE(path.u8string() == std::u8string(reinterpret_cast<const char8_t*>(name))) << name;
    EXPECT_EQ(Utf8FromPath(path), name);
  }
  EXPECT_EQ(Utf8FromPath(PathFromUtf8("")), "");
  const std::string joined = JoinPath("\xE8\xA8\xAD\xE5\xAE\x9A", "a.ini");
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(joined).filename()), "a.ini");
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(joined).parent_path()), "\xE8\xA8\xAD\xE5\xAE\x9A");
}

// A folder made from a UTF-8 text is found again under the same text.
TEST(Utf8Path, AFolderWithAJapaneseNameIsListedUnderItsText) {
  const std::string base = Utf8FromPath(fs::temp_directory_path()) + "/utf8_path_test_" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  const std::string folder = JoinPath(base, "\xE8\xA8\xAD\xE5\xAE\x9A");
  ASSERT_TRUE(fs::create_directories(PathFromUtf8(folder)));
  std::ofstream(PathFromUtf8(JoinPath(folder, "\xE3\x81\x82.ini"))) << "x";
  std::vector<std::string> listed;
  for (const fs::directory_entry& e : fs::directory_iterator(PathFromUtf8(folder))) {
    listed.push_back(Utf8FromPath(e.path()));
  }
  EXPECT_EQ(listed, std::vector<std::string>{JoinPath(folder, "\xE3\x81\x82.ini")});
  fs::remove_all(PathFromUtf8(base));
}

}  // namespace
