// Real exchanges through Wine's COM ports with corvane-sim on the host side of each port: the
// Win32 transport under SerialLink, the frame codec and the device's answers end to end.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/wide_text_win32.h"
#include "link/device_frame.h"
#include "link/serial_link.h"
#include "port_test_support.h"
#include "protocol/commands.h"
#include "test_ports.h"

namespace {

using namespace std::chrono_literals;

// Leaves the folder in place with no old log in it, so a test counts only its own lines. Both
// calls' results go unchecked: an existing folder or an absent log is fine.
std::string FreshFolder(const std::string& name) {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW's result ends in a backslash, so the name is appended directly.
  const std::string folder = NarrowUtf8(std::wstring(temp, length)) + name;
  CreateDirectoryW(WidenUtf8(folder).c_str(), nullptr);
  DeleteFileW(WidenUtf8(folder + "\\rs485.log").c_str());
  return folder;
}

class SimExchange : public ::testing::Test {
 protected:
  void OpenOrSkip(const char* variable, const LineSettings& line = LineSettings{}) {
    const std::string port = TestPort(variable);
    if (port.empty()) GTEST_SKIP() << kNoPortsHint;
    ASSERT_TRUE(link_.Open(port, line, inbox_.Notify())) << port;
  }

  // Sends to device ID 0 and takes the next notification, whatever it is, so requests must go one
  // at a time. When none comes within Inbox's ten seconds, the failure is recorded and a default
  // notification returned, which lets the caller's checks run on.
  LinkNotification Exchange(uint8_t command, const std::vector<uint8_t>& data) {
    link_.SendRequest(0, command, data);
    std::optional<LinkNotification> answer = inbox_.Next();
    EXPECT_TRUE(answer.has_value()) << "no answer to command " << int{command};
    return answer.value_or(LinkNotification{});
  }

  SerialLink link_;
  Inbox inbox_;
};

TEST_F(SimExchange, FirmwareVersionInAlternatingBuffers) {
  OpenOrSkip("CORVANE_TEST_SIM_PORT");
  // The first answer after opening lands in buffer 0, the second in 1, the third in 0 again: two
  // buffers take turns.
  for (int index : {0, 1, 0}) {
    const LinkNotification answer = Exchange(kCmdFirmware, FirmwareQueryData());
    ASSERT_FALSE(answer.IsBadLine());
    EXPECT_EQ(answer.bufferIndex, index);
    EXPECT_TRUE(IsAnswerTo(answer.bytes, 0, kCmdFirmware));
    EXPECT_EQ(ResponseStatus(answer.bytes), kStatusSuccess);
    EXPECT_EQ(ReadFirmwareText(answer.bytes), "CVRW-1.05");
  }
}

TEST_F(SimExchange, InventoryFindsTheTag) {
  OpenOrSkip("CORVANE_TEST_SIM_PORT");
  const LinkNotification answer =
      Exchange(kCmdInventory, InventoryData(InventoryFlags(false, false)));
  ASSERT_FALSE(answer.IsBadLine());
  EXPECT_TRUE(IsAnswerTo(answer.bytes, 0, kCmdInventory));
  // Asserted because the next line dereferences the optional.
  ASSERT_TRUE(ResponseStatus(answer.bytes).has_value());
  EXPECT_TRUE(IsTagCommandAccepted(*ResponseStatus(answer.bytes)));
  EXPECT_EQ(ReadUidCount(answer.bytes), 1);
  const std::optional<Uid> uid = ReadUid(answer.bytes);
  ASSERT_TRUE(uid.has_value());
  EXPECT_EQ(UidText(*uid).size(), 16u);
}

TEST_F(SimExchange, CorruptAnswerIsABadLine) {
  OpenOrSkip("CORVANE_TEST_BAD_SIM_PORT");
  const LinkNotification answer = Exchange(kCmdFirmware, FirmwareQueryData());
  EXPECT_TRUE(answer.IsBadLine());
  EXPECT_EQ(answer.bufferIndex, kBadLineIndex);
  EXPECT_TRUE(answer.bytes.empty());
}

TEST_F(SimExchange, TraceLogHasTheSentAndReceivedFrames) {
  OpenOrSkip("CORVANE_TEST_SIM_PORT");
  const std::string folder = FreshFolder("corvane_trace_test");
  link_.EnableTrace(folder);
  Exchange(kCmdFirmware, FirmwareQueryData());
  link_.Close();

  std::ifstream in(WidenUtf8(folder + "\\rs485.log").c_str(), std::ios::binary);
  ASSERT_TRUE(in.is_open());
  std::stringstream content;
  content << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = content.str();
  // Each pass takes the text before the first CR LF and erases it with its ending: "a\r\nb" gives
  // the line a and leaves b, which the check after the loop reports.
  for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2)) {
    lines.push_back(text.substr(0, end));
  }
  EXPECT_EQ(text, "") << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 2u);

  int sentMs = -1;
  int receivedMs = -1;
  char sent[128] = {};
  char received[128] = {};
  // 127 characters plus the terminating zero fill the 128-byte buffer. A result of 2 means both
  // the milliseconds and the frame were read, with the literal S matched in between.
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d:S:%127s", &sentMs, sent), 2) << lines[0];
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d:R:%127s", &receivedMs, received), 2) << lines[1];
  EXPECT_GE(sentMs, 0);
  EXPECT_GE(receivedMs, 0);
  // The log lines lost their CR LF in the split above, so the encoded frame sheds its line ending
  // before the comparison.
  std::string frame = EncodeRequest(0, kCmdFirmware, FirmwareQueryData());
  while (!frame.empty() && (frame.back() == '\r' || frame.back() == '\n')) frame.pop_back();
  EXPECT_EQ(std::string(sent), frame);
  EXPECT_EQ(frame.back(), '$');
  EXPECT_EQ(received[0], '[');
  // A matched %s holds at least one character, so the text is not empty here and back() is valid.
  EXPECT_EQ(std::string(received).back(), ']');
}

// The simulated device listens at 9,600 bit/s with two stop bits: nothing comes back at the
// default settings, an answer does once the open link is switched over.
TEST_F(SimExchange, SetLineSettingsReachesTheLine) {
  OpenOrSkip("CORVANE_TEST_SLOW_SIM_PORT");
  link_.SendRequest(0, kCmdFirmware, FirmwareQueryData());
  // Passing takes the full 1.5 seconds, since silence is the expected result.
  EXPECT_FALSE(inbox_.Next(1500ms).has_value()) << "answered at the wrong line settings";

  EXPECT_TRUE(link_.SetLineSettings(LineSettings{9600, 8, 2, 0}));
  const LinkNotification answer = Exchange(kCmdFirmware, FirmwareQueryData());
  ASSERT_FALSE(answer.IsBadLine());
  EXPECT_EQ(ReadFirmwareText(answer.bytes), "CVRW-1.05");
}

}  // namespace
