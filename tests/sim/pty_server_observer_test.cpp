// PtyServer in this process, watched through its observer: what a measuring harness is told
// must match what the host really sent and received.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_frame.h"
#include "sim/device_model.h"
#include "sim/pty_server_linux.h"

namespace {

struct Records : PtyServer::Observer {
  struct In {
    std::string line;
    uint64_t firstNs, lastNs;
  };
  void OnRequestIn(const std::string& line, uint64_t firstNs, uint64_t lastNs) override {
    requests.push_back({line, firstNs, lastNs});
  }
  void OnAnswerOut(uint64_t lastNs, std::size_t chars) override {
    answers.push_back({lastNs, chars});
  }
  std::vector<In> requests;
  std::vector<std::pair<uint64_t, std::size_t>> answers;
};

// Reads until `lines` line feeds came in or nothing more arrives within `ms`.
std::string ReadLines(int fd, int lines, int ms) {
  std::string got;
  char buf[256];
  for (int seen = 0; seen < lines;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i) seen += buf[i] == '\n';
  }
  return got;
}

struct Case {
  const char* name;
  bool wireTime, spin, processingDelays;
  int floodPercent;
  bool firstUnanswered;  // the device leaves a first request unanswered, then answers again
  int answerLines;
  uint32_t latencyTimerMs = 0;  // the host's USB adapter
};

TEST(PtyServerObserver, SeesEachRequestAndEachWholeAnswerAsTheHostDoes) {
  const Case cases[] = {
      {"as corvane-sim serves", false, false, true, 0, false, 1},
      {"as the bench serves", true, true, false, 0, false, 1},
      {"an answer in two parts", true, false, false, 100, false, 2},
      {"a request left unanswered", false, true, true, 0, true, 1},
      {"through a USB adapter", true, false, false, 0, false, 1, 16},
      {"in two parts through a USB adapter", true, true, false, 100, false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceConfig config;
    LineSettings line;
    line.baud = 115200;
    config.line = *CodesFromLine(line);
    DeviceModel device(config);
    device.faults.floodPercent = c.floodPercent;
    if (c.firstUnanswered) {
      device.replyOverride = [n = 0](uint8_t, uint8_t, const std::vector<uint8_t>&) mutable {
        return n++ == 0 ? std::optional<std::string>("") : std::nullopt;
      };
    }
    PtyServer server(device);
    server.wireTime = c.wireTime;
    server.spin = c.spin;
    server.processingDelays = c.processingDelays;
    server.latencyTimerMs = c.latencyTimerMs;
    Records records;
    server.observer = &records;
    ASSERT_TRUE(server.OpenPty());
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::thread serving([&] { server.Serve(stop[0]); });

    const int fd = open(server.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    const std::string frame = EncodeRequest(0, 0xFF, {0});
    // Noise ahead of the frame is no part of the request.
    std::string sent = "\x05?" + frame;
    if (c.firstUnanswered) sent += frame;
    ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    const std::string got = ReadLines(fd, c.answerLines, 5000);
    close(fd);
    const char one = 1;
    ASSERT_EQ(write(stop[1], &one, 1), 1);
    serving.join();
    close(stop[0]);
    close(stop[1]);

    // Every request, answered or not; one answer however many parts it came in, counting every
    // character the host received.
    ASSERT_EQ(records.requests.size(), c.firstUnanswered ? 2u : 1u);
    for (const Records::In& in : records.requests) {
      EXPECT_EQ(in.line + "\n", frame);
      EXPECT_LE(in.firstNs, in.lastNs);
    }
    ASSERT_EQ(records.answers.size(), 1u);
    EXPECT_EQ(records.answers[0].second, got.size());
    EXPECT_GE(records.answers[0].first, records.requests.back().lastNs);
  }
}

}  // namespace
