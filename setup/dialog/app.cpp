#include "setup/dialog/app.h"

#include "base/string_table.h"
#include "resources/string_tables.h"
#include "setup/dialog/main_dialog.h"

CvelsetApp::CvelsetApp(int& argc, char** argv) : QApplication(argc, argv) {
  SetStringTable(SetupStringTable());
}

int CvelsetApp::Run() {
  CvelsetDlg dialog;
  dialog.exec();
  return 0;
}
