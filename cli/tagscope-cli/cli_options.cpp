#include "cli/tagscope-cli/cli_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

const char* CliUsage() {
  return "usage: tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH]\n"
         "                    [--html PATH] [--min-pass PERCENT] [--summary-json FILE] [--quiet]\n"
         "       tagscope-cli --help\n";
}

const char* CliHelp() {
  return "usage: tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH]\n"
         "                    [--html PATH] [--min-pass PERCENT] [--summary-json FILE] [--quiet]\n"
         "\n"
         "Runs the monitoring program's test run without its window: the preparation of the\n"
         "device, then N cycles of inventory, write and read; writes the CSV report and prints\n"
         "its summary. Without arguments it prints the usage.\n"
         "\n"
         "options:\n"
         "  --settings FILE  the settings file to run with; one that cannot be read or that\n"
         "                   the program refuses ends the program (default: the newest file\n"
         "                   of ./INI; a refused one there gives the defaults, as the window "
         "does)\n"
         "  --port NAME      the serial port, in place of [COM] NAME of the settings\n"
         "  --count N        the test count, 1 to 100000, in place of [BASE] TEST_COUNT\n"
         "  --report PATH    the report of the run; its folder must exist and take files, which\n"
         "                   is checked before the first cycle (default: YYYYMMDDhhmmss.csv in\n"
         "                   the current folder, in the permanent mode in CSV_AUTO_SAVE)\n"
         "  --html PATH      the HTML report of the run besides (charts, summary, settings)\n"
         "  --min-pass PERCENT  exit 6 when an enabled command passed less than PERCENT\n"
         "                   (0 to 100) of its executions, as PASS / EXEC of the report\n"
         "  --summary-json FILE  the summary as JSON: per command its executions, passes,\n"
         "                   ratio, time average, sigma and 3 sigma, RSSI average and sigma;\n"
         "                   the settings, device, firmware, elapsed time, report path and exit\n"
         "                   status; written whole or not at all, its folder tried first\n"
         "  --quiet          no progress bar (it is drawn only on a terminal in any case)\n"
         "  --help, -h       this text\n"
         "\n"
         "read from the current folder:\n"
         "  debug.ini        section [DEBUG]: LOG (non-zero: frame trace rs485.log), PATH (folder\n"
         "                   of the trace), START (non-zero: skip the firmware and RX input\n"
         "                   steps), AUX (non-zero: RSSI_M and RSSI_A columns in the report),\n"
         "                   INFINITE (non-zero: permanent mode, a report after every N cycles\n"
         "                   until stopped), CSV_AUTO_SAVE (folder of those reports; not a usable\n"
         "                   folder: the current folder)\n"
         "  INI/             the newest *.ini is the settings file unless --settings names one\n"
         "\n"
         "Ctrl-C, SIGTERM and SIGHUP stop the run at the next inventory and write the report of\n"
         "the cycles done (in the permanent mode the report of the last batch, none when it holds\n"
         "no cycle); a second one ends the program at once. When a report cannot be written\n"
         "where it should go, it is written to the current folder or, failing that, to the\n"
         "system's temporary folder, and the message says where.\n"
         "\n"
         "exit status:\n"
         "  0  the run finished, the report written\n"
         "  2  usage error, settings file that cannot be read or is refused, bad test count, a\n"
         "     setting outside its list or that its request cannot carry (named with its\n"
         "     section and key), two outputs (or an output and the settings file) that name\n"
         "     one file\n"
         "  3  no port set, or the port cannot be opened\n"
         "  4  communication failure: one in the preparation ends the run with no report (there\n"
         "     are no cycles); when the port is lost after cycles were done, the report of\n"
         "     those cycles is written\n"
         "  5  report (see the message for a fallback copy) or summary file not written, or\n"
         "     a trace that cannot be appended to (a FIFO, a device, a read-only file)\n"
         "  6  an enabled command passed less than --min-pass\n"
         "  7  interrupted by Ctrl-C, SIGTERM or SIGHUP, the report written\n";
}

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--settings") {
      if (!value(options.settingsFile)) return false;
    } else if (arg == "--port") {
      if (!value(v)) return false;
      options.port = v;
    } else if (arg == "--count") {
      if (!value(v)) return false;
      options.count = v;
    } else if (arg == "--report") {
      if (!value(options.reportPath)) return false;
    } else if (arg == "--html") {
      if (!value(options.htmlPath)) return false;
    } else if (arg == "--min-pass") {
      if (!value(v)) return false;
      char* end = nullptr;
      const double percent = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(percent >= 0 && percent <= 100)) {
        error = "--min-pass needs a percentage from 0 to 100: " + v;
        return false;
      }
      options.minPass = percent;
    } else if (arg == "--summary-json") {
      if (!value(options.summaryJson)) return false;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  return true;
}

std::optional<long long> ParseCount(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
  }
  return std::stoll(text);
}
