// corvane-cmd.exe, the console program as users run it, against corvane-sim behind a COM port.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/version_resource_win32.h"
#include "base/wide_text_win32.h"
#include "test_ports.h"

namespace {

struct ProgramRun {
  bool started = false;
  DWORD exitCode = 0;
  std::string output;  // stdout and stderr together
};

// Runs `commandLine` with the program's output on a pipe and waits for it to end.
ProgramRun RunProgram(const std::wstring& program, const std::wstring& arguments) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  run.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &process) != FALSE;
  CloseHandle(writeEnd);
  if (run.started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(readEnd);
  return run;
}

std::wstring CorvaneCmd() {
  const std::wstring self = OwnProgramPath();
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"" CORVANE_CMD_FILE;
}

}  // namespace

TEST(CorvaneCmd, FirmwareTextThroughTheComPort) {
  const std::string port = TestPort("CORVANE_TEST_SIM_PORT");
  if (port.empty()) GTEST_SKIP() << kNoPortsHint;
  const ProgramRun run = RunProgram(CorvaneCmd(), L"--port " + WidenUtf8(port) + L" --id 0 FF 00");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("CVRW-1.05"), std::string::npos) << run.output;
}

TEST(CorvaneCmd, PortThatCannotBeOpened) {
  const ProgramRun run = RunProgram(CorvaneCmd(), L"--port COM19 --id 0 FF 00");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_NE(run.output.find("COM19"), std::string::npos) << run.output;
}

// Without --trace the trace goes to a folder of its own under the temporary directory, which is
// removed at the end even when the temporary directory's name is not ASCII.
TEST(CorvaneCmd, OwnTraceFolderIsRemovedBelowANonAsciiTemporaryDirectory) {
  const std::string port = TestPort("CORVANE_TEST_SIM_PORT");
  if (port.empty()) GTEST_SKIP() << kNoPortsHint;
  wchar_t base[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, base);
  ASSERT_GT(length, 0u);
  // A name of this run alone, so a folder left by an earlier failure cannot spoil the count.
  const std::wstring temp = std::wstring(base, length) + L"\u4E00\u6642\u30D5\u30A9\u30EB\u30C0" +
                            std::to_wstring(GetCurrentProcessId()) + L"_" +
                            std::to_wstring(GetTickCount());
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));

  wchar_t saved[MAX_PATH] = {};
  const bool hadTmp = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH) > 0;
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  const ProgramRun run = RunProgram(CorvaneCmd(), L"--port " + WidenUtf8(port) + L" --id 0 FF 00");
  SetEnvironmentVariableW(L"TMP", hadTmp ? saved : nullptr);

  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  int left = 0;
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileW((temp + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") ++left;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  EXPECT_EQ(left, 0);
  RemoveDirectoryW(temp.c_str());
}

// The arguments arrive as the user typed them, names outside the ANSI code page included: the
// trace goes to the folder given with --trace.
TEST(CorvaneCmd, TraceFolderWithAJapaneseName) {
  const std::string port = TestPort("CORVANE_TEST_SIM_PORT");
  if (port.empty()) GTEST_SKIP() << kNoPortsHint;
  wchar_t base[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, base);
  ASSERT_GT(length, 0u);
  const std::wstring folder = std::wstring(base, length) + L"\u30C8\u30EC\u30FC\u30B9" +
                              std::to_wstring(GetCurrentProcessId()) + L"_" +
                              std::to_wstring(GetTickCount());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const ProgramRun run = RunProgram(
      CorvaneCmd(), L"--port " + WidenUtf8(port) + L" --trace \"" + folder + L"\" --id 0 FF 00");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const std::wstring log = folder + L"\\rs485.log";
  EXPECT_NE(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES) << run.output;
  DeleteFileW(log.c_str());
  RemoveDirectoryW(folder.c_str());
}
