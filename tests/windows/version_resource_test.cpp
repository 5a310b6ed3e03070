/*
 * Checks how a product version is read from a file's version resource and turned into a text and a
 * number. The sources are the running program, a probe program in the same folder, and a plain
 * text file without a resource. The present flag tells a real version from none, which formats as
 * an empty text and 0.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/product_version.h"
#include "base/version_resource_win32.h"

namespace {

std::wstring BesideThisProgram(const std::wstring& name) {
  const std::wstring self = OwnProgramPath();
  return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

}  // namespace

// This test program carries product version 1.0.2.7 in its resource, as the monitoring program.
TEST(VersionResource, RunningProgramReadsItsOwnResource) {
  EXPECT_EQ(VersionText(), "1.27");
  EXPECT_EQ(VersionNumber(), 127);
}

TEST(VersionResource, AnotherProgramsProductVersion) {
  const ProductVersion version = ReadVersionResource(BesideThisProgram(L"" VERSION_PROBE_FILE));
  ASSERT_TRUE(version.present);
  EXPECT_EQ(version.a, 2);
  EXPECT_EQ(version.b, 1);
  EXPECT_EQ(version.c, 0);
  EXPECT_EQ(version.d, 5);
  EXPECT_EQ(FormatVersionText(version), "2.05");
  EXPECT_EQ(VersionNumberOf(version), 205);
}

TEST(VersionResource, FileWithoutResourceHasNoVersion) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"corvane_no_version.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "plain text\r\n", 12, &written, nullptr);
  // Created with share mode 0, the file can't be opened again until this handle is closed.
  CloseHandle(file);

  const ProductVersion none = ReadVersionResource(path);
  EXPECT_FALSE(none.present);
  EXPECT_EQ(FormatVersionText(none), "");
  EXPECT_EQ(VersionNumberOf(none), 0);
  EXPECT_FALSE(ReadVersionResource(path + L".missing").present);
  DeleteFileW(path.c_str());
}
