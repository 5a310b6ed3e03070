#include "bench/harness/timed_device_server.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>

namespace {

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
  if (stopFd_ >= 0) close(stopFd_);
}

bool TimedDeviceServer::Start(bool wireTime, bool spin, bool realtime) {
  server_.wireTime = wireTime;
  server_.spin = spin;
  server_.processingDelays = false;
  server_.latencyTimerMs = latencyTimerMs;
  server_.observer = this;
  if (!server_.OpenPty()) return false;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return false;
  requests_.reserve(1 << 20);
  answers_.reserve(1 << 20);
  events_.reserve(1 << 21);
  thread_ = std::thread(&TimedDeviceServer::Serve, this);
  // The device keeps time whatever else the machine is doing (other builds, other tests): a
  // real-time priority where we are allowed one, so the simulator's lateness is not charged to
  // the host. The hosts themselves run at normal priority. Set from here, so RealTime() tells
  // once Start returned.
  if (realtime) {
    sched_param param{};
    param.sched_priority = 10;
    realtimeOk_ = pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param) == 0;
  }
  return true;
}

void TimedDeviceServer::Stop() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
  thread_.join();
}

// Steady-clock nanoseconds become the microseconds of NowUs (truncated the same way), the clock
// the hosts time their own side with.
void TimedDeviceServer::OnRequestIn(const std::string& line, uint64_t firstNs, uint64_t lastNs) {
  Request req;
  req.firstUs = firstNs / 1000;
  req.lastUs = lastNs / 1000;
  req.chars = line.size() + 1;
  if (line.size() >= 9)
    req.command = static_cast<uint8_t>(HexValue(line[7]) * 16 + HexValue(line[8]));
  events_.push_back({true, requests_.size()});
  requests_.push_back(req);
}

void TimedDeviceServer::OnAnswerOut(uint64_t lastNs, std::size_t chars) {
  events_.push_back({false, answers_.size()});
  answers_.push_back({lastNs / 1000, chars});
}

void TimedDeviceServer::Serve() {
  // The default slack of 50 us would make every paced character late by up to a character time
  // at 230,400 bit/s; the line would look slower than it is.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  server_.Serve(stopFd_);
}
