// corvane-bench-gui: one monitoring run of the tagscope window, offscreen, as the user starts it:
// the settings file of a working folder, the start button, every repaint the run causes. The
// simulator that corvane-bench serves keeps the clock; this program only runs and quits.
//
//   QT_QPA_PLATFORM=offscreen corvane-bench-gui --folder DIR
//
// CORVANE_BENCH_GUI_BATCH_MS=N sets the frame of the window's repaints to N ms instead of the
// program's own (0: a repaint whenever the program asks for one, for comparison).
//
// CORVANE_BENCH_GUI_SHOTS=FOLDER pauses the run once and resumes it, and writes pictures of the
// window during the run, paused and once the run is over: what its backing store holds (what a user
// sees, "*_screen.png") and a fresh rendering of its widgets as they are ("*_widgets.png"); the two
// differ where a display was left stale.
//
// CORVANE_BENCH_GUI_CHART=1 opens the chart window before the run starts: it follows the run
// beside the main window.
//
// DIR holds INI/<settings file> with the port, the line and the test count of the run.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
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
#include "resources/string_tables.h"

namespace {

// Counts and times the repaint events the run causes: the window's update requests (a top-level
// window's batched repaint) that painted something, and the paint events of the single widgets
// inside them. A request the window's pacing holds back for the end of its frame paints nothing
// and is not counted as a repaint; its time is.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && type != QEvent::Paint) {
      return QApplication::notify(receiver, event);
    }
    if (type == QEvent::Paint) {
      ++paints;
      return QApplication::notify(receiver, event);
    }
    const long paintsBefore = paints;
    const auto start = std::chrono::steady_clock::now();
    const bool result = QApplication::notify(receiver, event);
    updateUs +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (paints != paintsBefore) ++updates;
    return result;
  }

  long updates = 0;
  long paints = 0;
  double updateUs = 0;
};

// Writes both pictures of `window` to `folder` as <name>_screen.png and <name>_widgets.png;
// true when they are the same.
bool Shoot(QWidget& window, const QString& folder, const QString& name) {
  const QImage screen =
      window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage widgets = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screen.save(folder + "/" + name + "_screen.png");
  widgets.save(folder + "/" + name + "_widgets.png");
  return screen == widgets;
}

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
  std::setlocale(LC_ALL, "");
  SetStringTable(MonitorStringTable());
  // A message box would wait for a click nobody gives. A question is answered No: the window's
  // question whether to save the run before it closes (at the end of the bench's run) must let
  // it close, or the quit is refused and asked again for ever.
  QtHost::messageHook() = [](const std::string& text, const std::string& caption,
                             MsgButtons buttons, MsgIcon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return buttons == MsgButtons::kYesNo || buttons == MsgButtons::kYesNoCancel ? MsgResult::kNo
                                                                                : MsgResult::kOk;
  };

  CvelkorDlg::Options options;
  options.workingFolder = folder;
  CvelkorDlg dialog(std::move(options));
  if (const char* frame = std::getenv("CORVANE_BENCH_GUI_BATCH_MS")) {
    dialog.Host().Paints().SetFrameMs(static_cast<uint32_t>(std::atoi(frame)));
  }
  dialog.Initialize();
  dialog.show();

  if (qEnvironmentVariableIntValue("CORVANE_BENCH_GUI_CHART") != 0) {
    dialog.Button(ctl::kChart)->click();
  }
  bool started = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.Button(ctl::kStart)->click();
    started = true;
  });
  const QString shots = qEnvironmentVariable("CORVANE_BENCH_GUI_SHOTS");
  // With pictures the run is also paused once and resumed, as a user would look at it.
  enum class Shots { kDuring, kPausing, kPaused, kAfter, kDone } next = Shots::kDuring;
  bool same = true;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
    const RunStateValue state = dialog.RunState();
    const bool running = state == RunStateValue::kRunning || state == RunStateValue::kStopRequested;
    if (shots.isEmpty()) {
      if (started && !running) application.quit();
      return;
    }
    switch (next) {
      case Shots::kDuring:
        if (!running || dialog.Sequencer().Store().CyclesDone() == 0) break;
        Shoot(dialog, shots, "during");
        dialog.Button(ctl::kStop)->click();
        next = Shots::kPausing;
        break;
      case Shots::kPausing:
        // The window is left alone for a while once it is paused, then looked at.
        if (state != RunStateValue::kPaused) break;
        next = Shots::kPaused;
        QTimer::singleShot(500, &dialog, [&] {
          same = Shoot(dialog, shots, "paused") && same;
          dialog.Button(ctl::kStart)->click();
          next = Shots::kAfter;
        });
        break;
      case Shots::kAfter:
        if (running) break;
        next = Shots::kDone;
        QTimer::singleShot(500, &dialog, [&] {
          same = Shoot(dialog, shots, "after") && same;
          std::fprintf(stderr,
                       "paused and after the run the screen shows the displays as they are: %s\n",
                       same ? "yes" : "no");
          application.quit();
        });
        break;
      case Shots::kPaused:
      case Shots::kDone:
        break;
    }
  });
  watch.start(20);
  application.exec();

  const MeasurementStore& store = dialog.Sequencer().Store();
  std::printf("finished: %d\ncycles: %d\n", dialog.RunState() == RunStateValue::kFinished ? 1 : 0,
              store.CyclesDone());
  std::printf("update_requests: %ld\npaint_events: %ld\nupdate_us: %.0f\n", application.updates,
              application.paints, application.updateUs);
  return dialog.RunState() == RunStateValue::kFinished ? 0 : 1;
}
