/*
 * Turns the arguments of tagscope-cli into a CliOptions and holds the two texts that explain them.
 * ParseCliOptions walks the arguments once, left to right, and writes straight into the caller's
 * struct. It checks only what can be judged from an argument alone; main checks the test count and
 * the output paths once the settings are loaded. Nothing is printed here: a refusal comes back as
 * false with a one-line error, which main shows together with CliUsage. The texts are plain
 * literals, not derived from the parser, so a new option must be entered in the parser and in both
 * texts by hand.
 */
#include "cli/tagscope-cli/cli_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// The synopsis is repeated word for word at the head of CliHelp, so a change here has to be made
// there too. The result is a string literal: it lives as long as the program and must not be
// freed.
const char* CliUsage() {
  return "usage: tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH]\n"
         "                    [--html PATH] [--min-pass PERCENT] [--max-time CMD=MS]\n"
         "                    [--min-rssi CMD=VALUE] [--stop-after-failures N]\n"
         "                    [--reconnect SECONDS]\n"
         "                    [--summary-json FILE] [--junit FILE] [--keep-journal] [--quiet]\n"
         "       tagscope-cli --help\n";
}

// One literal, joined from its lines by the language, so each line needs its own line end. The
// ranges and exit statuses are typed into the text: the range of --reconnect must follow the check
// in ParseCliOptions, and the statuses must follow the kExit constants of the header. --lang is
// described here although ParseCliOptions does not know it, because main removes it from the
// arguments with TakeLanguageOption beforehand.
const char* CliHelp() {
  return "usage: tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH]\n"
         "                    [--html PATH] [--min-pass PERCENT] [--max-time CMD=MS]\n"
         "                    [--min-rssi CMD=VALUE] [--stop-after-failures N]\n"
         "                    [--reconnect SECONDS]\n"
         "                    [--summary-json FILE] [--junit FILE] [--keep-journal] [--quiet]\n"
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
         "  --min-pass PERCENT  an enabled command fails its verdict when it passed less than\n"
         "                   PERCENT (0 to 100) of its executions, as PASS / EXEC of the report\n"
         "  --max-time CMD=MS  CMD (INVENTORY, WRITE or READ) fails its verdict when a processing\n"
         "                   time of a passed command exceeded MS milliseconds (may be repeated)\n"
         "  --min-rssi CMD=VALUE  CMD fails its verdict when an RSSI of a passed command was\n"
         "                   below VALUE (0 to 255; may be repeated)\n"
         "  --stop-after-failures N  stop the run, as a stop signal does, after N consecutive\n"
         "                   failed cycles (a cycle fails when any enabled command is NG; a\n"
         "                   passing cycle starts the count again); exit 8, the report written\n"
         "  --reconnect SECONDS  when the port is lost (the adapter unplugged, the simulator\n"
         "                   gone), wait up to SECONDS for it to come back, under its name or\n"
         "                   (the same /dev/serial/by-id link, the same adapter in the Windows\n"
         "                   registry, a simulator's same --adapter name) under another; then\n"
         "                   open it at the same line settings, prepare the device again and go\n"
         "                   on with the next cycle. The cycle the loss cut off is not counted;\n"
         "                   each gap is in the journal and the summary. 0 (the default, or\n"
         "                   RECONNECT of debug.ini): the run ends as a communication failure\n"
         "  --summary-json FILE  the summary as JSON: per command its executions, passes,\n"
         "                   ratio, verdict, time and RSSI average, sigma, min, max, p50, p95 and\n"
         "                   p99 at full precision, the host's round trips and the count of each\n"
         "                   cause of NG; every cycle of the report with its wall-clock start,\n"
         "                   round trips and causes; the settings, device, firmware, elapsed\n"
         "                   time, report path and exit status; written whole or not at all, its\n"
         "                   folder tried first\n"
         "  --junit FILE     the verdicts as JUnit XML: one testsuite for the run, one testcase\n"
         "                   per enabled command with its figures as properties (times in\n"
         "                   seconds); written whole or not at all, its folder tried first\n"
         "  --keep-journal   keep the run's journal after a normal end (see below)\n"
         "  --quiet          no progress bar (it is drawn only on a terminal in any case)\n"
         "  --lang en|ja     the language of the messages taken from the monitoring program\n"
         "                   (default: CORVANE_LANG, then debug.ini [DEBUG] LANG, then ja);\n"
         "                   the program's own lines are English keywords in both\n"
         "  --help, -h       this text\n"
         "\n"
         "read from the current folder:\n"
         "  debug.ini        section [DEBUG]: LOG (non-zero: frame trace rs485.log), PATH (folder\n"
         "                   of the trace), START (non-zero: skip the firmware and RX input\n"
         "                   steps), AUX (non-zero: RSSI_M and RSSI_A columns in the report),\n"
         "                   INFINITE (non-zero: permanent mode, a report after every N cycles\n"
         "                   until stopped), CSV_AUTO_SAVE (folder of those reports; not a usable\n"
         "                   folder: the current folder), RECONNECT (seconds, as --reconnect)\n"
         "  INI/             the newest *.ini is the settings file unless --settings names one\n"
         "\n"
         "journal: every finished cycle is appended, as it ends, to YYYYMMDDhhmmss.journal (the\n"
         "run's start) in the report's folder, one JSON line per cycle with its wall-clock start,\n"
         "the record's fields, the host's round trip of each command and the cause of each NG:\n"
         "timeout, bad-frame, status:0xNN (the device's code), no-tag, tags:N (more than one\n"
         "tag), tag-error:0xNN (the tag's error code), size, verify, uid-changed (the data\n"
         "compared were written to another tag), not-sent (the cycle's inventory failed). It\n"
         "is removed once the report is written, unless --keep-journal. After a crash, a power\n"
         "cut or a kill, tagscope-report --recover JOURNAL writes the report of the cycles done.\n"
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
         "     are no cycles); when the port is lost after cycles were done (and did not come\n"
         "     back within --reconnect), the report of those cycles is written\n"
         "  5  report (see the message for a fallback copy) or summary file not written, a\n"
         "     trace that cannot be appended to (a FIFO, a device, a read-only file), or the\n"
         "     journal or the JUnit file that cannot be made\n"
         "  6  an enabled command failed its verdict (--min-pass, --max-time, --min-rssi)\n"
         "  7  interrupted by Ctrl-C, SIGTERM or SIGHUP, the report written\n"
         "  8  stopped by --stop-after-failures, the report written\n";
}

// The loop starts at 1 because argv[0] is the program's name; main puts "tagscope-cli" there
// itself after converting the arguments to UTF-8. Parsing stops at the first error, and what was
// read up to then stays in `options`, so the struct is not to be used after a false. A plain
// option given twice keeps its last value: --port A --port B gives B.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option and moves `i` onto it, which works because the lambda
    // captures by reference. With the arguments --count 50 --quiet, i is 1 at --count, becomes 2
    // here, and the loop's own step goes on to --quiet at 3. The text is taken whatever it looks
    // like, even when it begins with a dash.
    auto value = [&](std::string& out) {
      // An option at the very end has no value: with argc 2 and i 1, i + 1 equals argc, and
      // reading on would pass the last argument.
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // Holds a value that cannot go straight into its field, because the field is an optional or
    // the text must be checked first.
    std::string v;
    if (arg == "--settings") {
      if (!value(options.settingsFile)) return false;
    } else if (arg == "--port") {
      if (!value(v)) return false;
      // Set even when the value is an empty text, since main asks whether the optional holds
      // something and not what it holds.
      options.port = v;
    } else if (arg == "--count") {
      if (!value(v)) return false;
      // Kept as typed and not checked here. main puts it in place of the count from the settings
      // and then parses and range-checks whichever of the two applies, so both meet the same test
      // and the same message.
      options.count = v;
    } else if (arg == "--report") {
      if (!value(options.reportPath)) return false;
    } else if (arg == "--html") {
      if (!value(options.htmlPath)) return false;
    } else if (IsVerdictOption(arg)) {
      // The order matters: when the value is missing, the || skips TakeVerdictOption and the
      // "needs a value" error stands. The limits gather in one VerdictLimits over the whole
      // command line, which lets an option name a different command each time it is repeated.
      if (!value(v) || !TakeVerdictOption(arg, v, options.limits, error)) return false;
    } else if (arg == "--summary-json") {
      if (!value(options.summaryJson)) return false;
    } else if (arg == "--junit") {
      if (!value(options.junitPath)) return false;
    } else if (arg == "--keep-journal") {
      options.keepJournal = true;
    } else if (arg == "--stop-after-failures") {
      if (!value(v)) return false;
      const std::optional<long long> n = ParseCount(v);
      // The empty optional is tested first, as *n may not be read without a value. 0 is refused
      // because ConsecutiveFailures stops once its count is no longer below the limit, which a
      // limit of 0 would meet on the first cycle even if that cycle passed.
      if (!n || *n < 1 || *n > 100000000) {
        error = "--stop-after-failures needs a number of cycles from 1: " + v;
        return false;
      }
      // The cast loses nothing: the check above keeps the number at or below 100000000, which fits
      // a 32-bit int.
      options.stopAfterFailures = static_cast<int>(*n);
    } else if (arg == "--reconnect") {
      if (!value(v)) return false;
      // Unlike the failure limit, 0 is a valid value here. The field is an optional, so a typed 0
      // still replaces RECONNECT of debug.ini and switches the waiting off for this run.
      const std::optional<long long> n = ParseCount(v);
      // Up to 24 days: the engine's millisecond clock holds that much of a wait.
      if (!n || *n < 0 || *n > 2000000) {
        error = "--reconnect needs seconds from 0 to 2000000: " + v;
        return false;
      }
      // At the upper limit, 2000000 seconds are 2000000000 milliseconds, still below the
      // 2147483647 a signed 32-bit number holds.
      options.reconnectSeconds = static_cast<int>(*n);
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      // Only noted: the rest of the line is still parsed, so --help followed by an unknown
      // argument ends as an error. main looks at the flag only after a successful parse.
      options.help = true;
    } else {
      // Names are compared whole and nothing is accepted by position, so a stray file name ends
      // here as well.
      error = "unknown argument: " + arg;
      return false;
    }
  }
  return true;
}
