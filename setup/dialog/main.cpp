/*
 * Answers the help and version options, or else builds the application object and runs the main
 * dialog until it closes.
 */
#include "base/help_option.h"
#include "setup/dialog/app.h"

namespace {

const char kHelp[] =
    "usage: tagprep [-platform NAME]\n"
    "The initial-setting program of the Corvane R/W reader/writer, a window: it\n"
    "reads and writes the settings the reader/writer keeps in its EEPROM (line\n"
    "settings and device ID, host line timing, RX input and air protocol, ISO15693\n"
    "time-outs, RF power timing, LED hold time, RSSI display, factory reset), page\n"
    "by page, and saves and loads them as an INI file.\n"
    "\n"
    "It takes no options of its own; Qt's options (-platform, -style) are accepted.\n"
    "Its texts are Japanese; CORVANE_LANG=en or debug.ini [DEBUG] LANG=en makes them\n"
    "English.\n"
    "\n"
    "Files, in the current folder:\n"
    "  debug.ini      [DEBUG] LOG, PATH (the frame trace rs485.log)\n"
    "  INI/*.ini      the newest initial-settings file is loaded at start (TAGPREP.ini by\n"
    "                 default)\n"
    "\n"
    "  --help, -h     this text\n"
    "  --version      the program's version\n"
    "\n"
    "See also tagprep-cli(1), the same settings written from a script or a\n"
    "production line.\n";

}  // namespace

int main(int argc, char** argv) {
  // This comes before the application object is built, so asking for help or the version needs no
  // display and opens no window.
  if (AnswerHelpOrVersion(argc, argv, "tagprep", kHelp)) return 0;
  // Qt needs the application object before the first widget, and its constructor installs the
  // texts that the dialog loads while it is being built in Run.
  CvelsetApp app(argc, argv);
  return app.Run();
}
