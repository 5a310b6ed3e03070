// The console programs' output on Windows: UTF-16 through WriteConsoleW to a console, whatever
// its code page; the UTF-8 bytes as written to a file.
#include "base/console_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/wide_text_win32.h"

namespace {

// "ポート" written in pieces that split its characters, and a formatted rest.
void WriteSplitText(std::FILE* stream) {
  PutText(stream, "\xE3\x83\x9D\xE3\x83");
  PutText(stream, "\xBC\xE3");
  PutText(stream, "\x83\x88");
  PrintText(stream, " %s %d\n", "\xE3\x81\x82", 7);  // " あ 7"
}

TEST(ConsoleOutput, AFileGetsTheUtf8BytesAsWritten) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder, length) + L"corvane_console_output_test.txt";
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  WriteSplitText(file);
  std::fclose(file);
  std::string bytes(64, '\0');
  file = _wfopen(path.c_str(), L"rb");
  ASSERT_NE(file, nullptr);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  DeleteFileW(path.c_str());
  EXPECT_EQ(bytes, "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88 \xE3\x81\x82 7\n");
}

// The test's own output is a pipe; a console of its own (made when there is none) is written
// through a stream of the C runtime as a program's stdout would be, and read back from its
// screen. Its code page is Japanese Windows' 932, in which UTF-8 bytes read as mojibake.
TEST(ConsoleOutput, AConsoleShowsTheCharactersWhateverItsCodePage) {
  const HANDLE handles[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                             GetStdHandle(STD_ERROR_HANDLE)};
  const auto openConsole = [] {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  };
  HANDLE console = openConsole();
  if (console == INVALID_HANDLE_VALUE && AllocConsole()) {
    // The new console takes over the standard handles; the test's output stays in its pipe.
    SetStdHandle(STD_INPUT_HANDLE, handles[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, handles[1]);
    SetStdHandle(STD_ERROR_HANDLE, handles[2]);
    console = openConsole();
  }
  if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to write to";
  const UINT codePage = GetConsoleOutputCP();
  SetConsoleOutputCP(932);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
  // Written from the start of a fresh line.
  COORD start{0, static_cast<SHORT>(info.dwCursorPosition.Y + 1)};
  SetConsoleCursorPosition(console, start);

  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY | _O_BINARY);
  ASSERT_NE(fd, -1);
  std::FILE* stream = _fdopen(fd, "wb");
  ASSERT_NE(stream, nullptr);
  WriteSplitText(stream);
  wchar_t shown[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(console, shown, 7, start, &read));
  SetConsoleOutputCP(codePage);
  std::fclose(stream);
  EXPECT_EQ(NarrowUtf8(std::wstring(shown, read)),
            "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88 \xE3\x81\x82 7");
}

}  // namespace
