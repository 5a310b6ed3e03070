// corvane-bench-gui: one monitoring run of the tagscope window, offscreen, as the user starts it:
// the settings file of a working folder, the start button, every repaint the run causes. The
// simulator that corvane-bench serves keeps the clock; this program only runs and quits.
//
//   QT_QPA_PLATFORM=offscreen corvane-bench-gui --folder DIR
//
// CORVANE_BENCH_GUI_BATCH_MS=30 tries batched repaints (an experiment: the window then repaints
// at most every 30 ms, whatever the program asks for).
//
// DIR holds INI/<settings file> with the port, the line and the test count of the run.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/string_table.h"
#include "controls/image_button.h"
#include "controls/qt_host.h"
#include "monitor/engine/control_ids.h"
#include "monitor/shell/main_window.h"

namespace {

// Counts and times the repaint events the run causes: the window's update requests (a top-level
// window's batched repaint, which the paint pump delivers before each request) and the paint
// events of the single widgets inside them.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && type != QEvent::Paint) {
      return QApplication::notify(receiver, event);
    }
    const auto start = std::chrono::steady_clock::now();
    if (type == QEvent::UpdateRequest && batchMs > 0) {
      // The experiment of batched repaints: a window repaints at most every batchMs; a request
      // that comes sooner is held back and delivered once that time is up, with whatever else
      // became dirty meanwhile.
      const double sinceMs = std::chrono::duration<double, std::milli>(start - lastUpdate_).count();
      if (sinceMs < batchMs) {
        if (!deferred_) {
          deferred_ = true;
          QTimer::singleShot(static_cast<int>(batchMs - sinceMs) + 1, receiver, [this, receiver] {
            deferred_ = false;
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::UpdateRequest));
          });
        }
        return true;
      }
      lastUpdate_ = start;
    }
    const bool result = QApplication::notify(receiver, event);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (type == QEvent::UpdateRequest) {
      ++updates;
      updateUs += us;
    } else {
      ++paints;
    }
    return result;
  }

  long updates = 0;
  long paints = 0;
  double updateUs = 0;
  double batchMs = 0;

 private:
  std::chrono::steady_clock::time_point lastUpdate_{};
  bool deferred_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: corvane-bench-gui --folder DIR\n");
    return 2;
  }
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  TimedApplication application(argc, argv);
  if (const char* batch = std::getenv("CORVANE_BENCH_GUI_BATCH_MS")) {
    application.batchMs = std::atof(batch);
  }
  std::setlocale(LC_ALL, "");
  SetStringTable(MonitorStringTable());
  // A message box would wait for a click nobody gives.
  QtHost::messageHook() = [](const std::string& text, const std::string& caption, MsgButtons,
                             MsgIcon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return MsgResult::Ok;
  };

  CvelkorDlg::Options options;
  options.workingFolder = folder;
  CvelkorDlg dialog(std::move(options));
  dialog.Initialize();
  dialog.show();

  bool started = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.Button(ctl::kStart)->click();
    started = true;
  });
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
    const int state = dialog.RunState();
    if (started && state != kStateRunning && state != kStateStopRequested) application.quit();
  });
  watch.start(20);
  application.exec();

  const MeasurementStore& store = dialog.Sequencer().Store();
  std::printf("finished: %d\ncycles: %d\n", dialog.RunState() == kStateFinished ? 1 : 0,
              store.CyclesDone());
  std::printf("update_requests: %ld\npaint_events: %ld\nupdate_us: %.0f\n", application.updates,
              application.paints, application.updateUs);
  return dialog.RunState() == kStateFinished ? 0 : 1;
}
