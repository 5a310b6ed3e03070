// Each console program carries its product version in its version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/product_version.h"
#include "base/version_resource_win32.h"

namespace {

std::wstring BesideThisProgram(const std::wstring& name) {
  const std::wstring self = OwnProgramPath();
  // The +1 keeps the separator in the prefix. With no separator, find_last_of gives npos, npos + 1
  // wraps to 0, and the bare name comes back.
  return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

struct ProgramVersion {
  const wchar_t* file;
  const char* text;
  int number;
};

}  // namespace

TEST(ProgramVersions, ReadFromEachProgramsResource) {
  const ProgramVersion programs[] = {
      {L"corvane-cmd.exe", "1.27", 127},
      {L"tagscope-cli.exe", "1.27", 127},
      {L"tagprep-cli.exe", "1.25", 125},
  };
  for (const ProgramVersion& program : programs) {
    const ProductVersion version = ReadVersionResource(BesideThisProgram(program.file));
    SCOPED_TRACE(std::string(program.text));
    // Expectations rather than assertions let the loop go on to the remaining programs after one
    // fails; the trace tells which expected version the failure belongs to.
    EXPECT_TRUE(version.present);
    EXPECT_EQ(FormatVersionText(version), program.text);
    EXPECT_EQ(VersionNumberOf(version), program.number);
  }
}
