#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "base/host.h"

// The console programs' event loop: tasks posted from any thread (link notifications) and
// one-shot timers, all run on the thread that calls Run.
class EventLoop {
 public:
  using TimerId = uint64_t;

  // Any thread.
  void Post(std::function<void()> task);
  void Quit();

  // Loop thread only.
  TimerId StartTimer(uint32_t ms, std::function<void()> task);  // one-shot
  void CancelTimer(TimerId id);
  // Runs until Quit. Returns at once when Quit was called before.
  void Run();
  // Runs until `done()` holds (checked after every task) or `timeoutMs` passed. True when done.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);

 private:
  bool RunNext(std::unique_lock<std::mutex>& lock, uint64_t deadlineUs);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
  std::map<std::pair<uint64_t, TimerId>, std::function<void()>> timers_;  // (due us, id)
  std::map<TimerId, uint64_t> dueOf_;
  TimerId nextTimer_ = 1;
  bool quit_ = false;
};

// A Host for the console programs: window timers on the event loop (repeating until killed, as
// window timers do), real sleeps, a steady clock, message boxes written to stderr (and answered
// with their default button).
class ConsoleHost : public Host {
 public:
  explicit ConsoleHost(EventLoop& loop) : loop_(loop) {}
  ~ConsoleHost() override;

  std::function<void(int)> onTimer;
  // Where message boxes go; by default "caption: text" lines on stderr.
  std::function<MsgResult(const std::string& text, const std::string& caption, MsgButtons, MsgIcon)>
      onMessage;

  void StartTimer(int id, uint32_t ms) override;
  void KillTimer(int id) override;
  void Sleep(uint32_t ms) override;
  uint32_t Now() override;
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;

 private:
  void Arm(int id, uint32_t ms);
  EventLoop& loop_;
  std::map<int, EventLoop::TimerId> timers_;
};

// Steady millisecond clock truncated to 32 bits, and the same in microseconds.
uint32_t SteadyMs();
uint64_t SteadyUs();
