#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sim/adapter_hold.h"
#include "sim/device_bus.h"
#include "sim/device_model.h"

// Serves a DeviceModel on a pseudo-terminal or on a real serial port, on the calling thread.
//
// Request lines are collected from ":" up to the line feed and answered with the model's text
// after the model's delay. On a pty the host's bit rate and stop bits are read from the master
// at each request (the kernel keeps no data bits or parity on a pty); on a real port a host at
// other settings simply produces garbage, which the model does not answer. The pty keeps one
// slave descriptor open of its own, so the host may close and reopen the port at will without
// the master seeing a hang-up.
class PtyServer {
 public:
  // Told on the serving thread of every request line as it comes in and of every answer as its
  // last character leaves, with steady-clock times in nanoseconds (what a measuring harness
  // needs to tell the device's time from the host's).
  class Observer {
   public:
    virtual ~Observer() = default;
    // `line` runs from ":" up to the character before the line feed. `firstNs` is the read that
    // delivered its ":", `lastNs` the read that delivered its line feed. Called before the
    // device handles the request, also for a request it leaves unanswered.
    virtual void OnRequestIn(const std::string& line, uint64_t firstNs, uint64_t lastNs) = 0;
    // The write of an answer's last character returned at `lastNs`; `chars` counts every
    // character the answer sent, in all its parts.
    virtual void OnAnswerOut(uint64_t lastNs, std::size_t chars) = 0;
  };

  explicit PtyServer(DeviceModel& device) : device_(device) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // A new pseudo-terminal in raw mode at the device's line settings; Path() is its slave.
  bool OpenPty();
  // A real serial port in raw mode at the device's line settings.
  bool OpenSerial(const std::string& path);
  const std::string& Path() const { return path_; }

  // Serves until `stopFd` becomes readable (a self-pipe a signal handler writes to). Returns
  // false when the port failed for good.
  bool Serve(int stopFd);

  // An answer starts no earlier than the request's own time on the wire after its first
  // character, and its characters leave paced at the bit rate.
  bool wireTime = false;
  // Answers leave after the device's processing delays; without them as soon as the request is
  // in (with wire time, once it would have been on the wire), so the device takes no time of its
  // own.
  bool processingDelays = true;
  // Looks at the port again and again instead of sleeping in poll whenever something is about to
  // happen: from an answer's last character until the next request (for at most kSpinQuietNs),
  // and from kSpinLeadNs before a paced character is due. Neither a request's arrival nor a
  // paced character then waits for the thread to be woken (on a busy machine that can take
  // milliseconds). In between (while a request is on the wire, on a quiet line) it sleeps as
  // usual: a thread of real-time priority that never slept would use up the kernel's real-time
  // share and be stopped for the rest of every second, and a host thread queued on its core
  // would wait that long.
  bool spin = false;
  // The host's USB-serial adapter, in ms (0: none): each answer is held as such an adapter holds
  // it, until its latency timer has run out or a USB packet is full (AdapterHold). Set before
  // Serve.
  uint32_t latencyTimerMs = 0;
  static constexpr uint64_t kSpinQuietNs = 2000000;
  static constexpr uint64_t kSpinLeadNs = 200000;
  // Not owned; set before Serve.
  Observer* observer = nullptr;
  // Several devices on the line (not owned; set before Serve): requests go to the bus, whose
  // first device is the one given to the constructor.
  DeviceBus* bus = nullptr;

 private:
  struct Pending {
    uint64_t startNs = 0;  // when the first character may start on the wire
    uint32_t baud = 0;     // pacing at this bit rate, 0 for all at once
    int charBits = 0;      // bits per character on the wire, with start, parity and stop bits
    std::string text;
    std::size_t sent = 0;
    bool lastOfReply = false;
  };

  void OnBytes(const uint8_t* data, std::size_t count, uint64_t nowNs);
  void OnRequest(uint64_t nowNs);
  // Writes what is due; returns the time (steady clock, ns) at which the next character still
  // waiting is due (or 0).
  uint64_t Flush(uint64_t nowNs, bool* blocked);
  // The answers' characters onto the line, at their time; returns as Flush does.
  uint64_t FlushLine(uint64_t nowNs, bool* blocked);
  // Characters that are on the line: to the host at once, or into the adapter.
  ssize_t PutOnLine(const char* data, std::size_t count, uint64_t nowNs);
  // What the adapter hands over by now, to the host; the time it next hands something over.
  uint64_t FlushHeld(uint64_t nowNs, bool* blocked);
  void AnswerOut(std::size_t chars);
  bool ReopenSerial();

  DeviceModel& device_;
  std::string path_;
  int fd_ = -1;
  int holdFd_ = -1;      // our own slave descriptor of the pty
  int closeWatch_ = -1;  // inotify on the slave: someone closed it
  bool pty_ = false;
  LineSettings portLine_;  // what a real port is set to

  std::string line_;
  bool inLine_ = false;
  uint64_t firstCharNs_ = 0;
  uint64_t lastActivityNs_ = 0;  // the last read or write that moved characters
  std::deque<Pending> out_;
  std::size_t replyChars_ = 0;  // characters of the answer now leaving, sent so far

  // The adapter, with latencyTimerMs: the characters it holds or has released but the host has
  // not taken yet, and where each answer ends among the characters that went into it.
  struct AnswerEnd {
    uint64_t endsAt = 0;  // count of characters into the adapter when the answer was complete
    std::size_t chars = 0;
  };
  std::optional<AdapterHold> hold_;
  std::string adapterBytes_;
  std::size_t releasedBytes_ = 0;  // of adapterBytes_, the first ones, due to the host
  uint64_t intoAdapter_ = 0;
  uint64_t toHost_ = 0;
  std::deque<AnswerEnd> answerEnds_;
};
