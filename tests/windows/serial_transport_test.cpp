// The Win32 transport on Wine's COM ports, each a loopback pseudo-terminal of the host.
#include "link/serial_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "link/comm_port_win32.h"
#include "link/serial_link.h"
#include "port_test_support.h"
#include "test_ports.h"

namespace {

using namespace std::chrono_literals;

class LoopbackPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_ = TestPortList("CORVANE_TEST_ECHO_PORTS");
    if (ports_.size() < 2) GTEST_SKIP() << kNoPortsHint;
  }

  // Reads until `count` bytes came back or the port reports no more data.
  static std::string ReadBack(SerialTransport& port, std::size_t count) {
    WakeGuard guard(port, 10s);
    std::string got;
    uint8_t buffer[4096];
    while (got.size() < count) {
      if (port.WaitForData() != SerialTransport::WaitResult::kData) break;
      const std::size_t n = port.Read(buffer, sizeof buffer);
      got.append(reinterpret_cast<const char*>(buffer), n);
    }
    return got;
  }

  static bool WriteText(SerialTransport& port, const std::string& text) {
    return port.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  std::vector<std::string> ports_;
};

TEST_F(LoopbackPort, OpenConfigureTransferCloseTwice) {
  auto port = CreateSerialTransport();
  const LineSettings lines[] = {{115200, 8, 0, 0}, {9600, 7, 2, 2}};
  for (const LineSettings& line : lines) {
    SCOPED_TRACE(line.baud);
    ASSERT_TRUE(port->Open(ports_[0]));
    EXPECT_TRUE(port->IsOpen());
    port->Configure(line);
    const std::string text = ":00FF0100" + std::to_string(line.baud) + "$\r\n";
    EXPECT_TRUE(WriteText(*port, text));
    EXPECT_EQ(ReadBack(*port, text.size()), text);
    port->Close();
    EXPECT_FALSE(port->IsOpen());
  }
  port->Close();  // closing a closed port is harmless
  EXPECT_FALSE(port->IsOpen());
  EXPECT_FALSE(port->Configure(LineSettings{}));
  EXPECT_EQ(port->WaitForData(), SerialTransport::WaitResult::kError);
}

// About the size of the longest answer of the system (a read of 256 blocks of 32 bytes).
TEST_F(LoopbackPort, LongTransferArrivesWhole) {
  auto port = CreateSerialTransport();
  ASSERT_TRUE(port->Open(ports_[0]));
  port->Configure(LineSettings{});
  std::string text;
  for (int i = 0; text.size() < 16400; ++i) text += "0123456789ABCDEF"[i % 16];
  text += "\r\n";
  EXPECT_TRUE(WriteText(*port, text));
  EXPECT_EQ(ReadBack(*port, text.size()), text);
}

TEST_F(LoopbackPort, SecondOpenOfAHeldPortFails) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineSharesPortsHint;
  auto first = CreateSerialTransport();
  auto second = CreateSerialTransport();
  ASSERT_TRUE(first->Open(ports_[0]));
  EXPECT_FALSE(second->Open(ports_[0]));
  EXPECT_FALSE(second->IsOpen());
  EXPECT_TRUE(second->Open(ports_[1]));  // another port is another matter
  second->Close();
  first->Close();
  EXPECT_TRUE(second->Open(ports_[0]));
}

TEST(SerialTransport, AbsentPortDoesNotOpen) {
  auto port = CreateSerialTransport();
  EXPECT_FALSE(port->Open("COM19"));  // never mapped
  EXPECT_FALSE(port->IsOpen());
  EXPECT_FALSE(port->Open("NOSUCHPORT"));
  // The system's own words, as FormatMessageW gives them.
  EXPECT_EQ(port->FailureReason(), SystemErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(port->FailureReason().empty());
}

TEST_F(LoopbackPort, WakeReleasesABlockedWaitAndEveryLaterOne) {
  auto port = CreateSerialTransport();
  ASSERT_TRUE(port->Open(ports_[1]));
  port->Configure(LineSettings{});
  std::atomic<int> result{-1};
  std::thread reader([&] { result = static_cast<int>(port->WaitForData()); });
  // Give the reader time to block in its wait; Wake must release it either way.
  std::this_thread::sleep_for(100ms);
  port->Wake();
  reader.join();
  EXPECT_EQ(result, static_cast<int>(SerialTransport::WaitResult::kWoken));
  EXPECT_EQ(port->WaitForData(), SerialTransport::WaitResult::kWoken);
  EXPECT_FALSE(WriteText(*port, "late"));
  port->Close();

  // A new open starts unwoken.
  ASSERT_TRUE(port->Open(ports_[1]));
  port->Configure(LineSettings{});
  EXPECT_TRUE(WriteText(*port, "again\r\n"));
  EXPECT_EQ(ReadBack(*port, 7), "again\r\n");
}

TEST_F(LoopbackPort, SerialLinkCloseWakesItsReadThread) {
  SerialLink link;
  Inbox inbox;
  ASSERT_TRUE(link.Open(ports_[1], LineSettings{}, inbox.Notify()));
  std::this_thread::sleep_for(100ms);  // the read thread is now waiting for a port event
  const auto start = std::chrono::steady_clock::now();
  link.Close();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  RecordProperty("close_ms", static_cast<int>(took.count()));
  EXPECT_FALSE(link.IsOpen());
  // The port was let go of: it opens again at once.
  auto port = CreateSerialTransport();
  EXPECT_TRUE(port->Open(ports_[1]));
}

TEST(SerialLinkClosed, SetLineSettingsRefused) {
  SerialLink link;
  EXPECT_FALSE(link.SetLineSettings(LineSettings{}));
  EXPECT_FALSE(link.Open("COM19", LineSettings{}, nullptr));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.SetLineSettings(LineSettings{9600, 8, 0, 0}));

  const std::vector<std::string> echo = TestPortList("CORVANE_TEST_ECHO_PORTS");
  if (echo.empty()) return;
  ASSERT_TRUE(link.Open(echo[0], LineSettings{}, nullptr));
  EXPECT_TRUE(link.SetLineSettings(LineSettings{9600, 8, 0, 0}));
  link.Close();
  EXPECT_FALSE(link.SetLineSettings(LineSettings{}));
}

// The port's device end goes away while the link waits on it (a USB adapter unplugged): the read
// thread stops, says so once, and nothing waits on the dead port any more.
TEST(VanishingPort, LinkReportsTheLostPortOnceAndStopsReading) {
  const std::string port = TestPort("CORVANE_TEST_VANISHING_PORT");
  if (port.empty()) GTEST_SKIP() << kNoPortsHint;
  SerialLink link;
  Inbox inbox;
  ASSERT_TRUE(link.Open(port, LineSettings{}, inbox.Notify()));
  link.SendRequest(0, 0xFE, nullptr, 0);  // echoed (a request line, dropped), then the hang-up
  const std::optional<LinkNotification> lost = inbox.Next();
  ASSERT_TRUE(lost.has_value());
  EXPECT_TRUE(lost->IsPortLost());
  EXPECT_FALSE(lost->reason.empty()) << "the system's reason for the lost port";
  EXPECT_FALSE(link.Reading());
  link.SendRequest(0, 0xFE, nullptr, 0);  // goes nowhere, and blocks nothing
  link.Close();
  EXPECT_FALSE(inbox.Next(0ms).has_value());  // told once
}

}  // namespace
