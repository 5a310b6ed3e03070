#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/folder_check.h"
#include "base/wide_text_win32.h"

namespace {

std::string TempFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  return NarrowUtf8(std::wstring(folder, length));  // ends with a backslash
}

}  // namespace

// Wine always has C: (the prefix's drive_c) and Z: (the host's root); the drive letters from
// Q: on are free in a new prefix.
TEST(IsUsableFolder, DrivesWithAndWithoutTrailingBackslash) {
  EXPECT_TRUE(IsUsableFolder("C:"));
  EXPECT_TRUE(IsUsableFolder("C:\\"));
  EXPECT_TRUE(IsUsableFolder("z:"));
  EXPECT_FALSE(IsUsableFolder("Q:"));
  EXPECT_FALSE(IsUsableFolder("Q:\\"));
  EXPECT_FALSE(IsUsableFolder(""));
}

TEST(IsUsableFolder, FoldersButNotFiles) {
  const std::string temp = TempFolder();
  EXPECT_TRUE(IsUsableFolder(temp));
  EXPECT_TRUE(IsUsableFolder(temp.substr(0, temp.size() - 1)));
  EXPECT_FALSE(IsUsableFolder(temp + "no such folder"));

  const std::string file = temp + "corvane_folder_test.txt";
  HANDLE handle = CreateFileW(WidenUtf8(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  EXPECT_FALSE(IsUsableFolder(file));
  EXPECT_FALSE(IsUsableFolder(file + "\\"));
  DeleteFileW(WidenUtf8(file).c_str());
}
