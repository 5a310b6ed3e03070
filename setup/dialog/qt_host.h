#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/host.h"

class QDialog;
class QTimer;
class QWidget;

// The Host of the setting program's window: window timers as repeating QTimers, the blocking
// waits, the steady clock, the paint pump, message boxes and the desktop's file dialogs, all owned
// by one window (the owner of the boxes and dialogs).
class QtHost : public Host {
 public:
  explicit QtHost(QWidget* owner);
  ~QtHost() override;

  // Where the timer expiries go (the window's WM_TIMER handler).
  std::function<void(int)> onTimer;
  // Runs a message box or a file dialog modally and returns its result code (QMessageBox's
  // standard button, QDialog::Accepted / Rejected). Tests replace it to look at the dialog and
  // answer it without a person.
  std::function<int(QDialog&)> runDialog;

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

  // "Description|*.ext|Description|*.*|" pairs as Qt name filters, one per pair.
  static QStringList NameFilters(const std::string& filter);

 private:
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request, bool save);
  int Run(QDialog& dialog);

  QWidget* owner_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
};
