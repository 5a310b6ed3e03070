#include "bench/harness/timed_device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "sim/pty_line_linux.h"

namespace {

constexpr std::size_t kMaxRequestLine = 70000;

// A character's time in nanoseconds: in whole microseconds, 230,400 bit/s would pace at 43 us
// where the line takes 43.4, and the simulated line would be 1 % faster than the real one.
uint64_t CharNs(const LineSettings& line) {
  return line.baud ? static_cast<uint64_t>(BitsPerCharacter(line)) * 1000000000ull / line.baud : 0;
}

// Microseconds of `chars` characters, rounded up.
uint64_t CharsUs(std::size_t chars, uint64_t charNs) { return (chars * charNs + 999) / 1000; }

uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

}  // namespace

uint64_t TimedDeviceServer::NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

TimedDeviceServer::TimedDeviceServer(const DeviceConfig& config) : device_(config) {}

TimedDeviceServer::~TimedDeviceServer() {
  Stop();
  if (holdFd_ >= 0) close(holdFd_);
  if (fd_ >= 0) close(fd_);
  if (stopFd_ >= 0) close(stopFd_);
}

bool TimedDeviceServer::Start(bool wireTime, bool spin) {
  wireTime_ = wireTime;
  spin_ = spin;
  fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) return false;
  const char* name = ptsname(fd_);
  if (!name) return false;
  path_ = name;
  // Our own slave descriptor: the host may close and reopen without the master hanging up.
  holdFd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (holdFd_ < 0) return false;
  SetRawTerminal(holdFd_, device_.Line());
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return false;
  requests_.reserve(1 << 20);
  answers_.reserve(1 << 20);
  events_.reserve(1 << 21);
  thread_ = std::thread(&TimedDeviceServer::Serve, this);
  return true;
}

void TimedDeviceServer::Stop() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
  thread_.join();
}

void TimedDeviceServer::OnBytes(const uint8_t* data, std::size_t count, uint64_t nowUs) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == ':') {
      line_.assign(1, c);
      inLine_ = true;
      firstCharUs_ = nowUs;
      continue;
    }
    if (!inLine_) continue;
    if (c == '\n') {
      OnRequest(nowUs);
      inLine_ = false;
      line_.clear();
      continue;
    }
    if (line_.size() >= kMaxRequestLine) {
      inLine_ = false;
      line_.clear();
      continue;
    }
    line_.push_back(c);
  }
}

void TimedDeviceServer::OnRequest(uint64_t nowUs) {
  Request req;
  req.firstUs = firstCharUs_;
  req.lastUs = nowUs;
  req.chars = line_.size() + 1;
  if (line_.size() >= 9)
    req.command = static_cast<uint8_t>(HexValue(line_[7]) * 16 + HexValue(line_[8]));
  events_.push_back({true, requests_.size()});
  requests_.push_back(req);

  // A pty carries the bit rate and the stop bits only; the framing is the device's own.
  LineSettings host = device_.Line();
  uint32_t baud = 0;
  int stop = 0;
  if (ReadTerminalLine(fd_, &baud, &stop)) {
    host.baud = baud;
    host.stopBits = stop;
  }
  const DeviceReply reply = device_.Handle(line_, host, false);
  if (reply.Silent()) return;
  uint64_t base = nowUs;
  if (wireTime_) base = std::max(nowUs, firstCharUs_ + CharsUs(req.chars, CharNs(host)));
  for (std::size_t i = 0; i < reply.parts.size(); ++i) {
    Pending p;
    // No processing delay: the answer may leave as soon as the request is in.
    p.startUs = base;
    p.charNs = wireTime_ ? CharNs(reply.line) : 0;
    p.text = reply.parts[i].text;
    p.lastOfReply = i + 1 == reply.parts.size();
    out_.push_back(std::move(p));
  }
}

uint64_t TimedDeviceServer::Flush(bool* blocked) {
  *blocked = false;
  while (!out_.empty()) {
    const uint64_t nowUs = NowUs();
    Pending& p = out_.front();
    if (nowUs < p.startUs) return p.startUs;
    std::size_t due = p.text.size() - p.sent;
    if (p.charNs) {
      // A character is handed over once its last bit would be on the line, so the answer's
      // last character arrives when a real line would have delivered it.
      const std::size_t byNow = static_cast<std::size_t>((nowUs - p.startUs) * 1000 / p.charNs);
      due = std::min(due, byNow > p.sent ? byNow - p.sent : 0);
    }
    if (due > 0) {
      const ssize_t n = write(fd_, p.text.data() + p.sent, due);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          *blocked = true;
          return 0;
        }
        out_.clear();
        return 0;
      }
      p.sent += static_cast<std::size_t>(n);
      replyChars_ += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < due) {
        *blocked = true;
        return 0;
      }
    }
    if (p.sent < p.text.size()) return p.startUs + CharsUs(p.sent + 1, p.charNs);
    const bool last = p.lastOfReply;
    out_.pop_front();
    if (last) {
      events_.push_back({false, answers_.size()});
      answers_.push_back({NowUs(), replyChars_});
      replyChars_ = 0;
    }
  }
  return 0;
}

void TimedDeviceServer::Serve() {
  // The default slack of 50 us would make every paced character late by up to a character time
  // at 230,400 bit/s; the line would look slower than it is.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  // The device keeps time whatever else the machine is doing (other builds, other tests): a
  // real-time priority where we are allowed one, so the simulator's lateness is not charged to
  // the host. The hosts themselves run at normal priority.
  sched_param param{};
  param.sched_priority = 10;
  realtimeOk_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  uint8_t buffer[4096];
  for (;;) {
    bool blocked = false;
    const uint64_t next = Flush(&blocked);
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (blocked) fds[1].events |= POLLOUT;
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (spin_) {
      timeoutPtr = &timeout;  // zero: look and come back at once
    } else if (next) {
      const uint64_t now = NowUs();
      const uint64_t wait = next > now ? next - now : 0;
      timeout.tv_sec = static_cast<time_t>(wait / 1000000);
      timeout.tv_nsec = static_cast<long>(wait % 1000000) * 1000;
      timeoutPtr = &timeout;
    }
    const int ready = ppoll(fds, 2, timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        OnBytes(buffer, static_cast<std::size_t>(n), NowUs());
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // A hang-up despite our own slave descriptor: take the slave again for the next host.
        if (holdFd_ >= 0) close(holdFd_);
        holdFd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (holdFd_ < 0) return;
      }
    }
  }
}
