#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/device_model.h"
#include "sim/pty_server_linux.h"

// A simulated device on a pseudo-terminal that keeps the time of every request it takes in and
// every answer it hands over, on its own steady microsecond clock. It is corvane-sim's server
// (PtyServer) on a thread of its own, with three differences for measuring: the model's
// processing delays are left out, so whatever lies between an answer and the next request is the
// host's; the thread asks the kernel for the finest timer slack and, where allowed, a real-time
// priority, so its own pacing does not stretch the line; and it may poll without sleeping.
class TimedDeviceServer : private PtyServer::Observer {
 public:
  // One request as the simulator saw it arrive.
  struct Request {
    uint64_t firstUs = 0;  // the read that delivered its ":"
    uint64_t lastUs = 0;   // the read that delivered its line feed
    uint8_t command = 0;
    std::size_t chars = 0;  // ":" up to and including the line feed
  };
  // One answer as it left the simulator.
  struct Answer {
    uint64_t lastUs = 0;    // the write of its last character returned
    std::size_t chars = 0;  // every character sent, dummy bytes and CR LF included
  };
  // Requests and answers in the order they happened.
  struct Event {
    bool isRequest = false;
    std::size_t index = 0;  // into requests or answers
  };

  explicit TimedDeviceServer(const DeviceConfig& config);
  ~TimedDeviceServer() override;
  TimedDeviceServer(const TimedDeviceServer&) = delete;
  TimedDeviceServer& operator=(const TimedDeviceServer&) = delete;

  // Opens the pseudo-terminal and starts serving on a thread of its own. With `spin` the thread
  // never sleeps (PtyServer::spin): it costs one core for the length of the run. With `realtime`
  // it asks for a real-time priority.
  bool Start(bool wireTime, bool spin = true, bool realtime = true);
  // The host's USB adapter with this latency timer (PtyServer::latencyTimerMs); set before Start.
  uint32_t latencyTimerMs = 0;
  // Stops and joins the server thread; the records may be read afterwards.
  void Stop();
  const std::string& Path() const { return server_.Path(); }

  // Records, valid once Stop returned.
  const std::vector<Request>& Requests() const { return requests_; }
  const std::vector<Answer>& Answers() const { return answers_; }
  const std::vector<Event>& Events() const { return events_; }
  int BitsPerChar() const { return BitsPerCharacter(device_.Line()); }
  uint32_t Baud() const { return device_.Line().baud; }

  // Whether the server thread got its real-time priority.
  bool RealTime() const { return realtimeOk_; }

  static uint64_t NowUs();

 private:
  void OnRequestIn(const std::string& line, uint64_t firstNs, uint64_t lastNs) override;
  void OnAnswerOut(uint64_t lastNs, std::size_t chars) override;
  void Serve();

  DeviceModel device_;
  PtyServer server_{device_};
  int stopFd_ = -1;
  bool realtimeOk_ = false;
  std::thread thread_;

  std::vector<Request> requests_;
  std::vector<Answer> answers_;
  std::vector<Event> events_;
};
