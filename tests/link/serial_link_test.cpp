#include "link/serial_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "link/device_frame.h"
#include "tests/link/pty_pair.h"
#include "tests/link/response_lines.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Generous bounds for things that happen at once; they only keep a broken build from hanging.
constexpr auto kPatience = 5s;

const std::string kVersion = "[01FE1EF10300000201F700]";
const std::vector<uint8_t> kVersionBytes = {0x01, 0xFE, 0x1E, 0xF1, 0x03, 0x00,
                                            0x00, 0x02, 0x01, 0xF7, 0x00};

// Collects the notifications the read thread delivers.
class Inbox {
 public:
  LinkNotify Notify() {
    return [this](LinkNotification n) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.push_back(std::move(n));
      arrived_.notify_all();
    };
  }
  // Waits until `count` notifications have arrived; a copy of them.
  std::vector<LinkNotification> WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, kPatience, [&] { return got_.size() >= count; });
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<LinkNotification> got_;
};

// A clock the test moves by hand. It counts its calls so the test can tell that the read thread
// has taken an event (the read thread asks for the time once per event, after reading).
class ManualClock {
 public:
  SerialLink::Clock Fn() {
    return [this] {
      const uint32_t now = now_.load();
      calls_.fetch_add(1);  // after the load: a caller that saw the count sees the old time
      return now;
    };
  }
  void Set(uint32_t ms) { now_ = ms; }
  int Calls() const { return calls_.load(); }
  // Waits until the clock has been asked more than `calls` times.
  bool WaitCallsAbove(int calls) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (calls_.load() <= calls) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  std::atomic<uint32_t> now_{1000};
  std::atomic<int> calls_{0};
};

class SerialLinkPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()); }

  PtyPair pty_;
  Inbox inbox_;
  ManualClock clock_;
};

TEST_F(SerialLinkPty, SendsRequestAndAnnouncesResponsesAndBadLines) {
  SerialLink link(kMonitorPartialLinePauseMs, clock_.Fn());
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  EXPECT_TRUE(link.IsOpen());

  link.SendRequest(1, 0xFF, std::vector<uint8_t>{0x00});
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":01FEE1FF0100000001$\r\n");

  // Noise and an echo of the request before the answer; then a line too short to be an answer.
  ASSERT_TRUE(pty_.Send("\x7F:01FEE1FF0100000001$\r\n" + kVersion + "\r\n"));
  ASSERT_TRUE(pty_.Send("[01FE1E]\r\n"));
  const std::string status = ResponseLine(1, 0x20, {0x00, 0xAA});
  ASSERT_TRUE(pty_.Send(status + "\r\n" + kVersion + "\r\n"));

  const std::vector<LinkNotification> got = inbox_.WaitFor(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].bufferIndex, 0);
  EXPECT_EQ(got[0].bytes, kVersionBytes);
  EXPECT_TRUE(got[1].IsBadLine());
  EXPECT_TRUE(got[1].bytes.empty());
  EXPECT_EQ(got[2].bufferIndex, 1);
  EXPECT_EQ(got[2].bytes, DecodeResponse(status));
  EXPECT_EQ(got[3].bufferIndex, 0);
}

TEST_F(SerialLinkPty, TraceRecordsFramesWithTimeSincePreviousLine) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("trace_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);

  SerialLink link(kMonitorPartialLinePauseMs, clock_.Fn());
  clock_.Set(5000);
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  link.EnableTrace(folder.string());
  EXPECT_EQ(link.TracePath(), (folder / "rs485.log").string());

  clock_.Set(5250);
  link.SendRequest(1, 0xFF, std::vector<uint8_t>{0x00});
  ASSERT_EQ(pty_.ReceiveLine(kPatience), ":01FEE1FF0100000001$\r\n");
  clock_.Set(5300);
  ASSERT_TRUE(pty_.Send(kVersion + "\r\n"));
  ASSERT_EQ(inbox_.WaitFor(1).size(), 1u);
  clock_.Set(5310);
  ASSERT_TRUE(pty_.Send("[0\r\n"));
  ASSERT_EQ(inbox_.WaitFor(2).size(), 2u);
  link.Close();

  std::ifstream in(folder / "rs485.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "250:S::01FEE1FF0100000001$\r\n"
            "50:R:" +
                kVersion +
                "\r\n"
                "10:R:[0\r\n");

  // The trace stays on across a reopen; the first line counts from the new Open.
  clock_.Set(9000);
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  clock_.Set(9007);
  link.SendRequest(0, 0xF1, nullptr, 0);
  ASSERT_EQ(pty_.ReceiveLine(kPatience), ":00FFF3F10000F100$\r\n");
  link.Close();
  std::ifstream again(folder / "rs485.log", std::ios::binary);
  std::string last;
  for (std::string line; std::getline(again, line);) last = line;
  EXPECT_EQ(last, "7:S::00FFF3F10000F100$\r");
  fs::remove_all(folder);
}

TEST_F(SerialLinkPty, TraceWithoutFolderGoesToCurrentDirectory) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("cwd_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);

  SerialLink link(kMonitorPartialLinePauseMs, clock_.Fn());
  clock_.Set(100);
  const bool opened = link.Open(pty_.path(), LineSettings{}, inbox_.Notify());
  link.EnableTrace("");
  clock_.Set(142);
  link.SendRequest(1, 0xF1, nullptr, 0);
  link.Close();
  fs::current_path(before);

  ASSERT_TRUE(opened);
  EXPECT_EQ(link.TracePath(), "rs485.log");
  std::ifstream in(folder / "rs485.log", std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "42:S::01FEE1F10000F100$\r");
  fs::remove_all(folder);
}

struct PauseCase {
  uint32_t pauseMs;
  uint32_t gapMs;
  bool partialDiscarded;
};

class SerialLinkPause : public SerialLinkPty, public ::testing::WithParamInterface<PauseCase> {};

// A device that stops mid-line, then answers again: after the pause only the new line counts.
TEST_P(SerialLinkPause, PartialLineDiscardedAfterPause) {
  const PauseCase& c = GetParam();
  SerialLink link(c.pauseMs, clock_.Fn());
  clock_.Set(20000);
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  const int calls = clock_.Calls();
  ASSERT_TRUE(pty_.Send("[01FE1EF1"));
  ASSERT_TRUE(clock_.WaitCallsAbove(calls));  // the read thread has taken the partial line
  clock_.Set(20000 + c.gapMs);
  ASSERT_TRUE(pty_.Send(kVersion + "\r\n"));

  const std::vector<LinkNotification> got = inbox_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  if (c.partialDiscarded) {
    EXPECT_EQ(got[0].bufferIndex, 0);
    EXPECT_EQ(got[0].bytes, kVersionBytes);
  } else {
    EXPECT_TRUE(got[0].IsBadLine());
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SerialLinkPause,
                         ::testing::Values(PauseCase{kMonitorPartialLinePauseMs, 1000, true},
                                           PauseCase{kMonitorPartialLinePauseMs, 999, false},
                                           PauseCase{kSetupPartialLinePauseMs, 300, true},
                                           PauseCase{kSetupPartialLinePauseMs, 299, false}));

TEST_F(SerialLinkPty, RequestsAreWrittenInOrderAndOversizedOnesNotAtAll) {
  SerialLink link;
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  link.SendRequest(1, 0x22, std::vector<uint8_t>(kMaxRequestData + 1, 0x55));
  link.SendRequest(1, 0xF1, nullptr, 0);
  link.SendRequest(0, 0xF1, nullptr, 0);
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":01FEE1F10000F100$\r\n");
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":00FFF3F10000F100$\r\n");
}

// The caller's thread hands the driver what it takes at once; the pseudo-terminal takes only a
// few kilobytes, so the rest of the large frame goes through the writer thread, ahead of the
// frame sent after it.
TEST_F(SerialLinkPty, LargeFrameArrivesWholeBetweenShortOnes) {
  SerialLink link;
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  std::vector<uint8_t> big(kMaxRequestData);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  const std::string bigFrame = EncodeRequest(1, 0x22, big.data(), big.size());
  ASSERT_GT(bigFrame.size(), 60000u);

  link.SendRequest(1, 0xF1, nullptr, 0);
  link.SendRequest(1, 0x22, big);
  link.SendRequest(0, 0xF1, nullptr, 0);
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":01FEE1F10000F100$\r\n");
  EXPECT_EQ(pty_.ReceiveLine(kPatience), bigFrame);
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":00FFF3F10000F100$\r\n");
}

TEST_F(SerialLinkPty, LineSettingsReachThePortAndNeedAnOpenLink) {
  SerialLink link;
  EXPECT_FALSE(link.SetLineSettings(LineSettings{9600, 8, 0, 0}));
  EXPECT_FALSE(link.IsOpen());

  // Any bit rate, not only the standard ones.
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{12345, 8, 2, 0}, inbox_.Notify()));
  PtyPair::Line line;
  ASSERT_TRUE(pty_.ReadLine(line));
  EXPECT_EQ(line.baud, 12345u);
  EXPECT_TRUE(line.twoStopBits);

  EXPECT_TRUE(link.SetLineSettings(LineSettings{9600, 7, 0, 2}));
  ASSERT_TRUE(pty_.ReadLine(line));
  EXPECT_EQ(line.baud, 9600u);
  EXPECT_FALSE(line.twoStopBits);

  link.Close();
  EXPECT_FALSE(link.SetLineSettings(LineSettings{115200, 8, 0, 0}));
  ASSERT_TRUE(pty_.ReadLine(line));
  EXPECT_EQ(line.baud, 9600u);  // a closed link changes nothing
}

TEST_F(SerialLinkPty, CloseReturnsWhileReadThreadWaits) {
  SerialLink link;
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  std::this_thread::sleep_for(20ms);  // let the read thread settle into its wait
  link.Close();
  EXPECT_FALSE(link.IsOpen());
  link.Close();  // safe when closed
}

// The device end goes away mid-run (the adapter unplugged, the simulator ended): the terminal hangs
// up, and a wait on it would return at once for ever. The read thread stops, says so once, after
// whatever it had announced before, and a request sent afterwards neither blocks nor wakes it.
TEST_F(SerialLinkPty, HungUpPortIsReportedOnceAndNoLongerRead) {
  SerialLink link(kMonitorPartialLinePauseMs, clock_.Fn());
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  EXPECT_TRUE(link.Reading());
  ASSERT_TRUE(pty_.Send(kVersion + "\r\n"));
  ASSERT_EQ(inbox_.WaitFor(1).size(), 1u);
  ASSERT_TRUE(pty_.Send("[01FE1E"));  // a partial line, then nothing more
  pty_.HangUp();

  std::vector<LinkNotification> got = inbox_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, kVersionBytes);
  EXPECT_TRUE(got[1].IsPortLost());
  EXPECT_TRUE(got[1].bytes.empty());
  EXPECT_EQ(got[1].reason, ErrnoText(EIO));  // what the system says of a hung-up terminal
  EXPECT_FALSE(link.Reading());              // stopped before it said so

  link.SendRequest(1, 0xFF, std::vector<uint8_t>{0x00});
  EXPECT_TRUE(link.IsOpen());  // until its owner closes it
  link.Close();
  EXPECT_EQ(inbox_.WaitFor(2).size(), 2u);  // nothing after the one report, up to Close
}

// The device end reads nothing, so a large frame fills the terminal and the writer waits for room.
TEST_F(SerialLinkPty, CloseReleasesWriterWaitingForRoom) {
  SerialLink link;
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  const std::vector<uint8_t> big(kMaxRequestData, 0x55);
  link.SendRequest(1, 0x22, big);
  link.SendRequest(1, 0x22, big);
  std::this_thread::sleep_for(20ms);
  link.Close();
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkPty, DestructorClosesOpenLink) {
  auto link = std::make_unique<SerialLink>();
  ASSERT_TRUE(link->Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  link.reset();
  // The port is free again.
  SerialLink other;
  EXPECT_TRUE(other.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
}

TEST_F(SerialLinkPty, OpenAgainReopensAndOthersAreKeptOut) {
  SerialLink link(kMonitorPartialLinePauseMs, clock_.Fn());
  ASSERT_TRUE(link.Open(pty_.path(), LineSettings{}, inbox_.Notify()));
  // A name without a leading "/" is looked up under /dev.
  ASSERT_TRUE(link.Open(pty_.path().substr(5), LineSettings{}, inbox_.Notify()));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(link.PortName(), pty_.path().substr(5));

  SerialLink intruder;
  EXPECT_FALSE(intruder.Open(pty_.path(), LineSettings{}, Inbox().Notify()));
  EXPECT_FALSE(intruder.IsOpen());
  EXPECT_EQ(intruder.OpenFailureReason(), ErrnoText(EBUSY));

  // Exactly one read thread answers: two responses, two notifications, buffers 0 and 1.
  ASSERT_TRUE(pty_.Send(kVersion + "\r\n" + kVersion + "\r\n"));
  std::vector<LinkNotification> got = inbox_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bufferIndex, 0);
  EXPECT_EQ(got[1].bufferIndex, 1);
  link.SendRequest(1, 0xF1, nullptr, 0);
  EXPECT_EQ(pty_.ReceiveLine(kPatience), ":01FEE1F10000F100$\r\n");

  link.Close();
  Inbox second;
  EXPECT_TRUE(intruder.Open(pty_.path(), LineSettings{}, second.Notify()));
  EXPECT_EQ(intruder.OpenFailureReason(), "");
  ASSERT_TRUE(pty_.Send(kVersion + "\r\n"));
  EXPECT_EQ(second.WaitFor(1).size(), 1u);
}

// Each failure keeps the system's own reason, so the user can tell them apart.
TEST(SerialLink, OpenFailsForMissingPortOrNonTerminalWithTheSystemsReason) {
  const fs::path forbidden =
      fs::path(::testing::TempDir()) / ("corvane-forbidden-" + std::to_string(::getpid()));
  std::ofstream(forbidden).put('x');
  ::chmod(forbidden.c_str(), 0);
  struct Case {
    std::string port;
    int error;
  };
  std::vector<Case> cases = {{"/dev/corvane-no-such-port", ENOENT}, {"/dev/null", ENOTTY}};
  // A privileged user opens any file; the terminal check then refuses it instead.
  cases.push_back({forbidden.string(), ::geteuid() == 0 ? ENOTTY : EACCES});
  SerialLink link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_FALSE(link.Open(c.port, LineSettings{}, nullptr));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.OpenFailureReason(), ErrnoText(c.error));
  }
  link.SendRequest(1, 0xF1, nullptr, 0);  // harmless on a closed link
  fs::remove(forbidden);
}

}  // namespace
