#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/host.h"
#include "controls/paint_pacer.h"

class QDialog;
class QObject;
class QTimer;

// The Host of a Qt window, shared by both programs: window timers as repeating QTimers, the
// blocking waits, the steady millisecond clock, the paint pump, message boxes and the desktop's
// file dialogs owned by the window. The window's repaints are paced to one per frame
// (PaintPacer): the engines pump paints before every request, and a run's answers come far
// faster than anyone can watch. The captions come with each box from the engines; nothing
// here belongs to one program. Every call comes from the GUI thread, except Post.
class QtHost : public Host {
 public:
  explicit QtHost(QWidget* window, std::function<void(int)> onTimer = nullptr);
  ~QtHost() override;

  // Where the timer expiries go: the window's handler, called with the expired timer's id.
  std::function<void(int)> onTimer;
  // Runs a message box or a file dialog modally and returns its result code (QMessageBox's
  // standard button, QDialog::Accepted / Rejected). Tests replace it to look at the dialog the
  // host built and answer it without a person.
  std::function<int(QDialog&)> runDialog;

  void StartTimer(int id, uint32_t ms) override;
  void KillTimer(int id) override;
  bool TimerRunning(int id) const;
  // Paints what is pending first: nothing can paint while the thread sleeps.
  void Sleep(uint32_t ms) override;
  uint32_t Now() override;
  // Pending repaints of the window happen now when its frame is over, otherwise at the end of
  // the frame; the widgets' own state (text, colours, enabled) has changed already, except the
  // texts a paced view keeps for that repaint.
  void PumpPaint() override;
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

  // Runs `task` on the GUI thread from any thread, as a queued event of the window. The window
  // must outlive every thread that posts (its link is closed before it goes).
  void Post(std::function<void()> task);

  // Test hooks: when set, they answer instead of the boxes and dialogs altogether, for every
  // QtHost of the process (nothing is built or shown).
  using MessageHook = std::function<MsgResult(const std::string& text, const std::string& caption,
                                              MsgButtons buttons, MsgIcon icon)>;
  using FileHook = std::function<std::optional<std::string>(bool save, const FileDialogRequest&)>;
  static MessageHook& messageHook();
  static FileHook& fileHook();

  // The pacing of the window's repaints (its frame length, its counts).
  PaintPacer& Paints() { return *paints_; }

  // "Description|*.ext|Description|*.*|" pairs as Qt name filters, one per pair.
  static QStringList NameFilters(const std::string& filter);

 private:
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request, bool save);
  int Run(QDialog& dialog);

  class Inbox;

  QPointer<QWidget> window_;
  // Posting may come from the link's read thread, which the window joins before it goes.
  QObject* receiver_;
  std::unique_ptr<Inbox> inbox_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
  std::unique_ptr<PaintPacer> paints_;
};

// Runs `task` on the thread of `receiver` as a queued event (link notifications arrive on the
// link's read thread; the engines take them on the GUI thread).
void PostToThreadOf(QObject* receiver, std::function<void()> task);
