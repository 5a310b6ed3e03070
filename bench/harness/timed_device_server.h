#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "sim/device_model.h"

// A simulated device on a pseudo-terminal that keeps the time of every character it hands over
// and takes in, on its own steady microsecond clock. It serves the device model the way
// corvane-sim does (requests from ":" to the line feed, the host's bit rate and stop bits read
// from the master, answers paced at the bit rate with wire time), with two differences for
// measuring: the model's processing delays are left out, so whatever lies between an answer and
// the next request is the host's, and the server thread asks the kernel for the finest timer
// slack, so its own pacing does not stretch the line.
class TimedDeviceServer {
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
  ~TimedDeviceServer();
  TimedDeviceServer(const TimedDeviceServer&) = delete;
  TimedDeviceServer& operator=(const TimedDeviceServer&) = delete;

  // Opens the pseudo-terminal and starts serving on a thread of its own. With `spin` the thread
  // never sleeps: it looks at the port again and again, so neither a request's arrival nor a
  // paced character waits for the thread to be woken (which on a busy machine can take
  // milliseconds). It costs one core for the length of the run.
  bool Start(bool wireTime, bool spin = true);
  // Stops and joins the server thread; the records may be read afterwards.
  void Stop();
  const std::string& Path() const { return path_; }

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
  struct Pending {
    uint64_t startUs = 0;
    uint64_t charNs = 0;  // pacing per character, 0 for all at once
    std::string text;
    std::size_t sent = 0;
    bool lastOfReply = false;
  };

  void Serve();
  void OnBytes(const uint8_t* data, std::size_t count, uint64_t nowUs);
  void OnRequest(uint64_t nowUs);
  uint64_t Flush(bool* blocked);

  DeviceModel device_;
  std::string path_;
  int fd_ = -1;
  int holdFd_ = -1;
  int stopFd_ = -1;
  bool wireTime_ = false;
  bool realtimeOk_ = false;
  bool spin_ = true;
  std::thread thread_;

  std::string line_;
  bool inLine_ = false;
  uint64_t firstCharUs_ = 0;
  std::deque<Pending> out_;
  std::size_t replyChars_ = 0;

  std::vector<Request> requests_;
  std::vector<Answer> answers_;
  std::vector<Event> events_;
};
