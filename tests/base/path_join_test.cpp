#include "base/path_join.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(JoinPath, FolderSeparatorName) {
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  const struct {
    std::string folder;
    std::string expected;
  } cases[] = {
      {"", "debug.ini"},
      {"work", "work" + sep + "debug.ini"},
      {"work" + sep, "work" + sep + "debug.ini"},
      {"work/", "work/debug.ini"},
      // A bare drive names its root, never the drive's current directory.
      {"C:", "C:" + sep + "debug.ini"},
      // Folder names are UTF-8 and come back byte for byte.
      {"\xE8\xA8\xAD\xE5\xAE\x9A", "\xE8\xA8\xAD\xE5\xAE\x9A" + sep + "debug.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, "debug.ini"), c.expected) << c.folder;
}

}  // namespace
