/*
 * Puts timers, a clock, message boxes, file dialogs and task posting on top of Qt for one window.
 * Timers are made on first start, kept by id and reported through a single callback. Message and
 * file requests go to a process-wide hook when one is set, and only otherwise open a real dialog.
 * The window is both the parent of those dialogs and the receiver whose event loop runs posted
 * tasks.
 */
#include "monitor/shell/qt_host.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <chrono>

#include "controls/paint_pump.h"

QtHost::QtHost(QWidget* window, std::function<void(int)> onTimer)
    : window_(window), receiver_(window), onTimer_(std::move(onTimer)) {}

QtHost::~QtHost() {
  // The timers have no Qt parent, so nothing else deletes them, and their handlers hold `this`;
  // they must not outlive the host.
  for (auto& [id, timer] : timers_) delete timer;
}

QtHost::MessageHook& QtHost::messageHook() {
  static MessageHook hook;
  return hook;
}

QtHost::FileHook& QtHost::fileHook() {
  static FileHook hook;
  return hook;
}

void QtHost::StartTimer(int id, uint32_t ms) {
  // operator[] inserts a null pointer for an id seen for the first time, and the check below turns
  // it into a timer. A later start with the same id reuses the object, so the timeout stays
  // connected once and each tick reports once.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer();
    // The engines' time-outs and the 30 ms display are millisecond values: a coarse timer
    // would stretch them.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [this, id] {
      if (onTimer_) onTimer_(id);
    });
  }
  timer->start(static_cast<int>(ms));
}

void QtHost::KillTimer(int id) {
  auto it = timers_.find(id);
  // Stopped but kept in the map, so an id can be started again later; an id never started is
  // ignored.
  if (it != timers_.end()) it->second->stop();
}

bool QtHost::TimerRunning(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

// Blocks the calling thread without running its event loop: its timers and posted tasks wait until
// this returns.
void QtHost::Sleep(uint32_t ms) { QThread::msleep(ms); }

uint32_t QtHost::Now() {
  using namespace std::chrono;
  // The cut to 32 bits wraps after about 49.7 days, so compare times by uint32_t subtraction: from
  // 4294967290 to 4 gives 10 ms.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The leading :: picks the free function; without it the method would call itself.
void QtHost::PumpPaint() { ::PumpPaint(); }

MsgResult QtHost::MessageBox(const std::string& text, const std::string& caption,
                             MsgButtons buttons, MsgIcon icon) {
  if (messageHook()) return messageHook()(text, caption, buttons, icon);
  QMessageBox box(window_);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (icon) {
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::None:
      break;
  }
  switch (buttons) {
    case MsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MsgResult::Yes;
    case QMessageBox::No:
      return MsgResult::No;
    case QMessageBox::Ok:
      return MsgResult::Ok;
    default:
      return MsgResult::Cancel;
  }
}

QString QtHost::QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
  QStringList out;
  // Takes description and pattern in pairs: "Data|*.ini;*.txt||" becomes "Data (*.ini *.txt)". A
  // description that already has a parenthesis stays as it is, and a last part without a partner
  // is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const QString pattern = QString(parts[i + 1]).replace(';', ' ');
    if (!description.contains('(')) description += " (" + pattern + ")";
    out << description;
  }
  return out.join(";;");
}

namespace {

std::optional<std::string> RunFileDialog(QWidget* parent, bool save, const FileDialogRequest& r) {
  QFileDialog dialog(parent, QString::fromStdString(r.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QtHost::QtFilter(r.filter));
  dialog.setDefaultSuffix(QString::fromStdString(r.defaultExt));
  // The current directory is left as it is: the dialog only proposes a folder.
  if (!r.initialFolder.empty()) dialog.setDirectory(QString::fromStdString(r.initialFolder));
  // Comes after the folder: an absolute path moves the dialog to its own folder, while a bare name
  // is proposed in the folder set above.
  if (!r.initialPath.empty()) dialog.selectFile(QString::fromStdString(r.initialPath));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtHost::OpenFileDialog(const FileDialogRequest& request) {
  if (fileHook()) return fileHook()(false, request);
  return RunFileDialog(window_, false, request);
}

std::optional<std::string> QtHost::SaveFileDialog(const FileDialogRequest& request) {
  if (fileHook()) return fileHook()(true, request);
  return RunFileDialog(window_, true, request);
}

void QtHost::Post(std::function<void()> task) {
  // Queued even on the receiver's own thread, so the task runs from the event loop and not inside
  // this call.
  QMetaObject::invokeMethod(receiver_, std::move(task), Qt::QueuedConnection);
}
