/*
 * Checks how a folder's debug.ini turns into a log number and a folder text, first with no file
 * there, then with the same file rewritten and read back for each table row.
 */
#include "base/debug_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

namespace {

// The fill constructor of std::string repeats a single char, so a character of several bytes needs
// this loop.
std::string Repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(DebugTraceTest, ReadsLogAndPathOfDebugIni) {
  TempFolder folder;
  EXPECT_EQ(DebugIniPath(folder.path().string()), folder.File("debug.ini"));
  // Has to come before the loop below, which leaves a debug.ini in this folder.
  const DebugTrace none = ReadDebugTrace(folder.path().string());  // no debug.ini
  EXPECT_EQ(none.log, 0);
  EXPECT_EQ(none.folder, "");

  struct Case {
    std::string ini;
    int log;
    std::string folder;
  };
  const std::string ascii(300, 'p');
  // 100 of these make 300 bytes; 86 take 258, and the 87th would end at byte 261, past the 259
  // kept, so it goes entirely.
  const std::string port = "\xE3\x83\x9D";  // "ポ": one character of three bytes
  const Case cases[] = {
      {"[DEBUG]\r\nLOG=1\r\nPATH=C:\\logs\r\n", 1, "C:\\logs"},
      {"[debug]\nlog=2\npath=/tmp/x\n", 2, "/tmp/x"},
      {"[DEBUG]\nLOG=x\n", 0, ""},
      {"[OTHER]\nLOG=1\nPATH=/tmp/x\n", 0, ""},
      // A text longer than the 260-character buffer keeps 259 bytes, never half a character.
      {"[DEBUG]\nPATH=" + ascii + "\n", 0, ascii.substr(0, 259)},
      {"[DEBUG]\nPATH=" + Repeated(port, 100) + "\n", 0, Repeated(port, 86)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini.substr(0, 40));
    WriteBytes(folder.File("debug.ini"), c.ini);
    const DebugTrace t = ReadDebugTrace(folder.path().string());
    EXPECT_EQ(t.log, c.log);
    EXPECT_EQ(t.folder, c.folder);
  }
}

}  // namespace
