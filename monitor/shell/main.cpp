#include <QApplication>
#include <clocale>

#include "base/string_table.h"
#include "monitor/shell/app.h"
#include "monitor/shell/main_window.h"
#include "resources/string_tables.h"

int CvelkorApp::Run(int argc, char** argv) {
  // The window's layout is in device pixels (the program declares itself DPI-aware): the
  // toolkit's own scaling would enlarge it.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  QApplication application(argc, argv);
  // The report is written in the user's locale, as the program's texts are read in it.
  std::setlocale(LC_ALL, "");
  SetStringTable(MonitorStringTable());
  CvelkorDlg dialog;
  dialog.Initialize();
  dialog.exec();
  return 0;
}

int main(int argc, char** argv) {
  CvelkorApp app;
  return app.Run(argc, argv);
}
