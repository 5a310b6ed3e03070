// corvane-bench-gui: one monitoring run of the tagscope window, offscreen, as the user starts it:
// the settings file of a working folder, the start button, every repaint the run causes. The
// simulator that corvane-bench serves keeps the clock; this program only runs and quits.
//
//   QT_QPA_PLATFORM=offscreen corvane-bench-gui --folder DIR
//
// DIR holds INI/<settings file> with the port, the line and the test count of the run.
#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/string_table.h"
#include "controls/image_button.h"
#include "monitor/engine/control_ids.h"
#include "monitor/shell/main_window.h"
#include "monitor/shell/qt_host.h"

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
  QApplication application(argc, argv);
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
  return dialog.RunState() == kStateFinished ? 0 : 1;
}
