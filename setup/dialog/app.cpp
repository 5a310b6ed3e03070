#include "setup/dialog/app.h"

#include "base/string_table.h"
#include "controls/qt_translation.h"
#include "resources/string_tables.h"
#include "setup/dialog/main_dialog.h"

CvelsetApp::CvelsetApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Japanese unless CORVANE_LANG or debug.ini's [DEBUG] LANG asks for English; Qt's own texts
  // follow.
  const TextLanguage language = TextLanguageAtStart("", "debug.ini");
  InstallSetupTexts(language);
  InstallQtTranslation(language);
}

int CvelsetApp::Run() {
  CvelsetDlg dialog;
  dialog.exec();
  return 0;
}
