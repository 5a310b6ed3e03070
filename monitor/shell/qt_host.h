#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "base/host.h"

class QTimer;

// The Host of a Qt window: window timers as repeating QTimers of the window, the blocking waits,
// the steady millisecond clock, the paint pump, message boxes and the desktop's file dialogs.
// Every call comes from the GUI thread.
//
// Tests replace the message boxes and file dialogs with the hooks below, so nothing modal is
// shown while they run.
class QtHost : public Host {
 public:
  QtHost(QWidget* window, std::function<void(int)> onTimer);
  ~QtHost() override;

  void StartTimer(int id, uint32_t ms) override;
  void KillTimer(int id) override;
  bool TimerRunning(int id) const;
  void Sleep(uint32_t ms) override;
  uint32_t Now() override;
  void PumpPaint() override;
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

  // Runs `task` on the GUI thread from any thread, as a queued event of the window. The window
  // must outlive every thread that posts (its link is closed before it goes).
  void Post(std::function<void()> task);

  // Test hooks: when set, they answer instead of the desktop's boxes and dialogs (for every
  // QtHost of the process).
  using MessageHook = std::function<MsgResult(const std::string& text, const std::string& caption,
                                              MsgButtons buttons, MsgIcon icon)>;
  using FileHook = std::function<std::optional<std::string>(bool save, const FileDialogRequest&)>;
  static MessageHook& messageHook();
  static FileHook& fileHook();

  // "Description|*.ext|..." as the Qt file dialogs take it: "Description (*.ext);;...".
  static QString QtFilter(const std::string& filter);

 private:
  QPointer<QWidget> window_;
  // Posting may come from the link's read thread, which the window joins before it goes.
  QObject* receiver_;
  std::function<void(int)> onTimer_;
  std::map<int, QTimer*> timers_;
};
