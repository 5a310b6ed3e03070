#include "base/event_loop.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/console_output.h"

uint64_t SteadyUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint32_t SteadyMs() { return static_cast<uint32_t>(SteadyUs() / 1000); }

void EventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void EventLoop::Quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

EventLoop::TimerId EventLoop::StartTimer(uint32_t ms, std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  const TimerId id = nextTimer_++;
  const uint64_t due = SteadyUs() + static_cast<uint64_t>(ms) * 1000;
  timers_.emplace(std::make_pair(due, id), std::move(task));
  dueOf_.emplace(id, due);
  return id;
}

void EventLoop::CancelTimer(TimerId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  timers_.erase(std::make_pair(it->second, id));
  dueOf_.erase(it);
}

// Waits for the next task and runs it with the lock released. Posted tasks go first: a response
// that has arrived is handled before a time-out that fell due while the loop was busy. False
// when Quit was called or `deadlineUs` passed before anything ran.
bool EventLoop::RunNext(std::unique_lock<std::mutex>& lock, uint64_t deadlineUs) {
  std::function<void()> task;
  for (;;) {
    if (quit_) return false;
    if (!posted_.empty()) {
      task = std::move(posted_.front());
      posted_.pop_front();
      break;
    }
    const uint64_t now = SteadyUs();
    if (!timers_.empty() && timers_.begin()->first.first <= now) {
      auto first = timers_.begin();
      task = std::move(first->second);
      dueOf_.erase(first->first.second);
      timers_.erase(first);
      break;
    }
    if (now >= deadlineUs) return false;
    uint64_t wakeAt = deadlineUs;
    if (!timers_.empty() && timers_.begin()->first.first < wakeAt) {
      wakeAt = timers_.begin()->first.first;
    }
    if (wakeAt == UINT64_MAX) {
      wake_.wait(lock);
    } else {
      wake_.wait_for(lock, std::chrono::microseconds(wakeAt - now));
    }
  }
  lock.unlock();
  task();
  lock.lock();
  return true;
}

void EventLoop::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (RunNext(lock, UINT64_MAX)) {
  }
}

bool EventLoop::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const uint64_t deadline = SteadyUs() + static_cast<uint64_t>(timeoutMs) * 1000;
  if (done()) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  while (RunNext(lock, deadline)) {
    // The condition belongs to the caller and may post or start timers itself.
    lock.unlock();
    const bool finished = done();
    lock.lock();
    if (finished) return true;
  }
  return false;
}

namespace {
// Window timers never fire faster than this (the platform's minimum timer period), so a zero
// period cannot make a timer starve everything else.
constexpr uint32_t kMinTimerMs = 10;
}  // namespace

ConsoleHost::~ConsoleHost() {
  for (const auto& [id, timer] : timers_) loop_.CancelTimer(timer);
}

void ConsoleHost::StartTimer(int id, uint32_t ms) {
  KillTimer(id);
  Arm(id, ms < kMinTimerMs ? kMinTimerMs : ms);
}

void ConsoleHost::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  loop_.CancelTimer(it->second);
  timers_.erase(it);
}

void ConsoleHost::Arm(int id, uint32_t ms) {
  timers_[id] = loop_.StartTimer(ms, [this, id, ms] {
    // Re-armed before the handler runs, so that KillTimer or StartTimer from inside the handler
    // act on the next expiry, as they do for a window timer.
    Arm(id, ms);
    if (onTimer) onTimer(id);
  });
}

void ConsoleHost::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint32_t ConsoleHost::Now() { return SteadyMs(); }

MsgResult ConsoleHost::MessageBox(const std::string& text, const std::string& caption,
                                  MsgButtons buttons, MsgIcon icon) {
  if (onMessage) return onMessage(text, caption, buttons, icon);
  PrintText(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  switch (buttons) {
    case MsgButtons::kOk:
    case MsgButtons::kOkCancel:
      return MsgResult::kOk;
    case MsgButtons::kYesNo:
      // No one is there to agree; No is the answer a Yes/No box can give without doing anything.
      return MsgResult::kNo;
    case MsgButtons::kYesNoCancel:
      break;
  }
  return MsgResult::kCancel;
}
