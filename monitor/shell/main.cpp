#include <QApplication>
#include <clocale>

#include "base/help_option.h"
#include "base/string_table.h"
#include "controls/qt_translation.h"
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
  // Japanese unless CORVANE_LANG or debug.ini's [DEBUG] LANG asks for English; Qt's own texts
  // follow.
  const TextLanguage language = TextLanguageAtStart("", "debug.ini");
  InstallMonitorTexts(language);
  InstallQtTranslation(language);
  CvelkorDlg dialog;
  dialog.Initialize();
  dialog.exec();
  return 0;
}

namespace {

const char kHelp[] =
    "usage: tagscope [-platform NAME]\n"
    "The monitoring program of the Corvane R/W reader/writer, a window: it prepares\n"
    "the device, then repeats cycles of an ISO15693 inventory, a block write and a\n"
    "block read against the tags in the field, shows the results, processing times,\n"
    "RSSI and pass ratios of every command, and saves them as a CSV report (and an\n"
    "HTML report with charts).\n"
    "\n"
    "It takes no options of its own; Qt's options (-platform, -style) are accepted.\n"
    "Its texts are Japanese; CORVANE_LANG=en or debug.ini [DEBUG] LANG=en makes them\n"
    "English.\n"
    "\n"
    "Files, in the current folder:\n"
    "  debug.ini      [DEBUG] LOG, PATH (the frame trace rs485.log), START, AUX, INFINITE,\n"
    "                 CSV_AUTO_SAVE (the permanent mode's report folder)\n"
    "  INI/*.ini      the newest settings file is loaded at start (TAGSCOPE.ini by default)\n"
    "  *.csv          the reports, named by the time of the save (%Y%m%d%H%M%S.csv)\n"
    "  *.journal      a run's cycles as they end, beside the report (CSV_AUTO_SAVE in the\n"
    "                 permanent mode) until a report holds them; one left behind by a run\n"
    "                 that ended without its report is offered at the next start\n"
    "\n"
    "  --help, -h     this text\n"
    "  --version      the program's version\n"
    "\n"
    "See also tagscope-cli(1), the same run without the window, and tagscope-\n"
    "report(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv, "tagscope", kHelp)) return 0;
  CvelkorApp app;
  return app.Run(argc, argv);
}
