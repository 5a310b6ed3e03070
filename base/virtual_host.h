/*
 * Runs an engine's timers and sleeps on a VirtualLoop and logs message boxes, file dialogs, sleeps
 * and paint pumps in public fields. A running timer is a single loop task that arms its successor
 * from the period kept for its id. Dialog answers come from the front of queues filled beforehand,
 * with fixed fallbacks once these are empty. The loop is held by reference and must outlive the
 * host, whose destructor cancels the pending tasks because they capture `this`.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/virtual_loop.h"

// A Host on virtual time for engine tests: window timers become repeating loop tasks that call
// `onTimer`, Sleep skips the clock, message boxes are recorded and answered from a script.
class VirtualHost : public Host {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MsgButtons buttons;
    MsgIcon icon;
  };

  explicit VirtualHost(VirtualLoop& loop) : loop_(loop) {}
  ~VirtualHost() override {
    for (auto& [id, task] : timers_) loop_.Cancel(task);
  }

  std::function<void(int)> onTimer;  // the engine's timer handler

  void StartTimer(int id, uint32_t ms) override {
    // Restarting must cancel the old task first: Arm overwrites its entry, and the lost task would
    // still fire.
    KillTimer(id);
    periods_[id] = ms;
    Arm(id);
  }
  void KillTimer(int id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    loop_.Cancel(it->second);
    timers_.erase(it);
  }
  bool TimerRunning(int id) const { return timers_.count(id) != 0; }
  void Sleep(uint32_t ms) override {
    sleeps.push_back(ms);
    // Widened before multiplying, as 5,000,000 ms times 1000 no longer fits 32 bits.
    loop_.SkipTime(uint64_t{ms} * 1000);
  }
  uint32_t Now() override { return loop_.NowMs(); }
  void PumpPaint() override { ++paintPumps; }

  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    if (!answers.empty()) {
      MsgResult r = answers.front();
      answers.pop_front();
      return r;
    }
    return buttons == MsgButtons::kOk || buttons == MsgButtons::kOkCancel ? MsgResult::kOk
                                                                          : MsgResult::kCancel;
  }
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& r) override {
    fileDialogs.push_back(r);
    return NextPath();
  }
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& r) override {
    fileDialogs.push_back(r);
    return NextPath();
  }

  std::vector<Message> messages;
  std::deque<MsgResult> answers;                 // scripted message-box answers
  std::deque<std::optional<std::string>> paths;  // scripted file-dialog answers
  std::vector<FileDialogRequest> fileDialogs;
  std::vector<uint32_t> sleeps;
  int paintPumps = 0;

 private:
  void Arm(int id) {
    timers_[id] = loop_.After(uint64_t{periods_[id]} * 1000, [this, id] {
      // The fired task's entry goes first, then the next one is armed before the handler runs, so
      // that a KillTimer or StartTimer inside onTimer acts on the new task instead of being undone
      // by a later Arm.
      timers_.erase(id);
      Arm(id);  // window timers repeat until killed
      if (onTimer) onTimer(id);
    });
  }
  std::optional<std::string> NextPath() {
    // An exhausted script gives the same nullopt as a scripted empty answer.
    if (paths.empty()) return std::nullopt;
    auto p = paths.front();
    paths.pop_front();
    return p;
  }

  VirtualLoop& loop_;
  std::map<int, VirtualLoop::TaskId> timers_;
  std::map<int, uint32_t> periods_;
};
