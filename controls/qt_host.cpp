#include "controls/qt_host.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <deque>
#include <mutex>

#include "base/event_loop.h"
#include "controls/paint_pacer.h"
#include "controls/wake_fd.h"

namespace {

QString Qt8(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon BoxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::kInformation:
      return QMessageBox::Information;
    case MsgIcon::kWarning:
      return QMessageBox::Warning;
    case MsgIcon::kError:
      return QMessageBox::Critical;
    case MsgIcon::kQuestion:
      return QMessageBox::Question;
    case MsgIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::kOk:
      break;
  }
  return QMessageBox::Ok;
}

// A box closed without a button (Escape, close box) answers like its cancelling button.
MsgResult ResultOf(int button, MsgButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return MsgResult::kOk;
    case QMessageBox::Yes:
      return MsgResult::kYes;
    case QMessageBox::No:
      return MsgResult::kNo;
    case QMessageBox::Cancel:
      return MsgResult::kCancel;
    default:
      break;
  }
  if (buttons == MsgButtons::kOk) return MsgResult::kOk;
  if (buttons == MsgButtons::kYesNo) return MsgResult::kNo;
  return MsgResult::kCancel;
}

}  // namespace

void PostToThreadOf(QObject* receiver, std::function<void()> task) {
  QMetaObject::invokeMethod(receiver, std::move(task), Qt::QueuedConnection);
}

// Tasks posted to the GUI thread: a queue, and one eventfd under a socket notifier of the GUI
// thread that says the queue has something. A task costs its place in the queue and, when the
// queue was empty, one write; the GUI thread's event loop wakes up once for what is queued.
class QtHost::Inbox {
 public:
  explicit Inbox(QObject* receiver) : receiver_(receiver) {
    if (wake_.Valid()) {
      notifier_ = std::make_unique<QSocketNotifier>(wake_.Fd(), QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
    }
  }

  // Any thread.
  void Post(std::function<void()> task) {
    if (!wake_.Valid()) {
      PostToThreadOf(receiver_, std::move(task));
      return;
    }
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      wake = !signalled_;
      signalled_ = true;
    }
    if (wake) Signal();
  }

 private:
  void Signal() { wake_.Signal(); }

  // GUI thread: runs the tasks queued so far, in order. Those they post in turn wait for the next
  // pass of the event loop, as queued events do, so that timers and repaints come in between. A
  // task may run an event loop of its own (a message box): while it does, the tasks behind it are
  // signalled again, so that loop runs them.
  void Drain() {
    wake_.Clear();
    std::size_t batch = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch = tasks_.size();
    }
    for (; batch > 0; --batch) {
      std::function<void()> task;
      bool more = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) break;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        more = !tasks_.empty();
      }
      if (more) Signal();
      task();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = !tasks_.empty();
    if (signalled_) Signal();
  }

  QObject* receiver_;
  WakeFd wake_;
  std::unique_ptr<QSocketNotifier> notifier_;  // goes before the descriptor it watches
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool signalled_ = false;  // the eventfd has a wake-up the GUI thread has not read yet
};

QtHost::QtHost(QWidget* window, std::function<void(int)> onTimer)
    : onTimer(std::move(onTimer)),
      window_(window),
      receiver_(window),
      inbox_(std::make_unique<Inbox>(window)),
      paints_(std::make_unique<PaintPacer>(window)) {}

QtHost::~QtHost() = default;

QtHost::MessageHook& QtHost::messageHook() {
  static MessageHook hook;
  return hook;
}

QtHost::FileHook& QtHost::fileHook() {
  static FileHook hook;
  return hook;
}

void QtHost::StartTimer(int id, uint32_t ms) {
  std::unique_ptr<QTimer>& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // The engines' time-outs and the 30 ms display are millisecond values: a coarse timer
    // would stretch them.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
      if (onTimer) onTimer(id);
    });
  }
  // Like a window timer: restarting replaces the period, and it repeats until killed.
  timer->start(static_cast<int>(ms));
}

void QtHost::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

bool QtHost::TimerRunning(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

void QtHost::Sleep(uint32_t ms) {
  paints_->Flush();
  QThread::msleep(ms);
}

uint32_t QtHost::Now() { return SteadyMs(); }

void QtHost::PumpPaint() { paints_->Pump(); }

int QtHost::Run(QDialog& dialog) { return runDialog ? runDialog(dialog) : dialog.exec(); }

MsgResult QtHost::MessageBox(const std::string& text, const std::string& caption,
                             MsgButtons buttons, MsgIcon icon) {
  if (messageHook()) return messageHook()(text, caption, buttons, icon);
  QMessageBox box(BoxIcon(icon), Qt8(caption), Qt8(text), BoxButtons(buttons), window_);
  return ResultOf(Run(box), buttons);
}

QStringList QtHost::NameFilters(const std::string& filter) {
  const QStringList parts = Qt8(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    if (description.isEmpty() && patterns.isEmpty()) continue;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt takes the patterns from the parentheses of the description; a description that shows
    // them already ("設定ファイル(*.ini)") stays as it is.
    if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
  }
  return filters;
}

std::optional<std::string> QtHost::RunFileDialog(const FileDialogRequest& request, bool save) {
  if (fileHook()) return fileHook()(save, request);
  QFileDialog dialog(window_, Qt8(request.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExt.empty()) dialog.setDefaultSuffix(Qt8(request.defaultExt));
  // A name typed without an extension takes that of the filter chosen (HTML beside CSV), not
  // always the default's.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    const int star = f.indexOf(QStringLiteral("*."));
    if (star < 0) return;
    const QString ext = f.mid(star + 2).section(QRegularExpression(QStringLiteral("[ );]")), 0, 0);
    if (!ext.isEmpty() && ext != QStringLiteral("*")) dialog.setDefaultSuffix(ext);
  });
  // The current directory is left as it is: the dialog only proposes a folder.
  if (!request.initialFolder.empty()) dialog.setDirectory(Qt8(request.initialFolder));
  // The proposed name: a bare name in the dialog's folder, or a path with its own folder.
  if (!request.initialPath.empty()) dialog.selectFile(Qt8(request.initialPath));
  if (Run(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

std::optional<std::string> QtHost::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<std::string> QtHost::SaveFileDialog(const FileDialogRequest& request) {
  // The save dialog asks before it overwrites an existing file (Qt's default).
  return RunFileDialog(request, true);
}

void QtHost::Post(std::function<void()> task) { inbox_->Post(std::move(task)); }
