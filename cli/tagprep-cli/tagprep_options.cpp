/*
 * Turns the argument list into a TagprepOptions value or refuses it with one reason.
 * ParseTagprepOptions takes the command word first, since it decides which options the loop
 * accepts, then reads the rest in any order and last checks the rules that join several options.
 * Line settings are stored as list positions, not as the numbers typed. TakeEnvironment is meant
 * to run afterwards and fills only what is still empty.
 */
#include "cli/tagprep-cli/tagprep_options.h"

#include <cstdint>

#include "protocol/line_lists.h"

namespace {

// Takes plain decimal digits only: no sign, space or prefix. The limit of 9 digits keeps the sum
// at 999999999 or below, so `v` cannot overflow a 32-bit int before the range test. `out` is left
// alone when the text is refused.
bool ParseInt(const std::string& text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

using C = TagprepOptions::Command;

// Lowers A to F in place while checking, because the runner compares the text with its own digest
// as plain strings. A refused text may already be partly lowered.
bool IsSha256Text(std::string& text) {
  if (text.size() != 64) return false;
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Returned rather than printed, so that the caller picks the stream: main sends it to stderr after
// an error, the runner to its normal output for --help.
std::string TagprepUsage() {
  return "usage:\n"
         "  tagprep-cli read    [connection] --out FILE [--log FILE] [--trace FILE]\n"
         "      reads every setting of the device into an initial-settings file\n"
         "  tagprep-cli write   FILE [connection] [--with-id] [--new-id N] [--with-line]\n"
         "                      [--allow-defaults] [--no-verify] [--log FILE] [--trace FILE]\n"
         "      checks the whole file, writes every setting group, then reads them back\n"
         "      --with-id         also change the device ID to [ID] ID (broadcast query: one\n"
         "                        device on the bus)\n"
         "      --new-id N        change the ID of the device at --id to N (several devices)\n"
         "      --with-line       also change the line settings to [CHANGE_COM]\n"
         "      --allow-defaults  write the defaults of keys the file lacks\n"
         "      --no-verify       do not read the written groups back\n"
         "  tagprep-cli check   FILE [connection] [--allow-defaults] [--expect-sha256 HEX]\n"
         "                      [--log FILE] [--trace FILE]\n"
         "      reads every setting group and compares it with the file; writes nothing\n"
         "  tagprep-cli line    FILE [connection] --log FILE [--check-only] [--no-serial]\n"
         "                      [--with-id] [--with-line] [--allow-defaults]\n"
         "                      [--expect-sha256 HEX] [--station S] [--operator O]\n"
         "      one unit after another: asks for its serial (Enter on an empty line or Ctrl-D\n"
         "      ends), waits for it to answer, writes and verifies it (--check-only: checks\n"
         "      it), logs it, waits for it to be disconnected; Ctrl-C ends after the unit\n"
         "  tagprep-cli factory [connection] [--log FILE] [--trace FILE]\n"
         "      factory reset; prints the connection the device has afterwards\n"
         "  tagprep-cli search  [--port NAME] [--low-baud] [--trace FILE]\n"
         "      finds the ID and line settings of the one device on the bus\n"
         "  tagprep-cli survey  [--port NAME] [line] [--from N] [--to M] [--trace FILE]\n"
         "      asks every device ID (0 to 254) at one line setting, lists who answered\n"
         "  tagprep-cli --help\n"
         "connection: [--port NAME] [line] [--id N]   (defaults: write takes them from the\n"
         "            file's [COM] and [BASE] ID; without --port the USB adapter's port)\n"
         "line:       [--baud B] [--data 7|8] [--parity none|odd|even] [--stop 1|2]\n"
         "--log FILE:   appends one CSV line per device run (written whole or not at all, under a\n"
         "              lock of the file); --station S, --operator O (or CORVANE_STATION,\n"
         "              CORVANE_OPERATOR) and --serial S fill its STATION, OPERATOR, SERIAL\n"
         "--expect-sha256 HEX: refuses a settings file whose SHA-256 is another\n"
         "every output is tried before the port opens; every command ends with PASS or\n"
         "FAIL: reason\n"
         "--trace FILE: the frame trace (debug.ini [DEBUG] LOG and PATH are honoured too)\n"
         "--lang en|ja: the language of the messages taken from the setting program (default:\n"
         "              CORVANE_LANG, then debug.ini [DEBUG] LANG, then ja); PASS, FAIL and\n"
         "              the program's own lines are English keywords in both\n"
         "exit: 0 success (survey: one or more devices answered; line: every unit passed)\n"
         "      1 device error status, a value outside the lists, verification failed, the\n"
         "        device differs from the file (check), or a unit failed (line)\n"
         "      2 usage, validation, unreadable or unwritable file, no port\n"
         "      3 port cannot be opened, or no answer (survey: no device answered)\n";
}

// Stops at the first bad argument, so `o` may be partly filled when the result is false. An option
// given twice keeps its last value.
bool ParseTagprepOptions(const std::vector<std::string>& args, TagprepOptions& o,
                         std::string& error) {
  o = TagprepOptions{};
  if (args.empty()) {
    error = "no command";
    return false;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    o.command = C::kHelp;
    return true;
  }
  if (command == "read") {
    o.command = C::kRead;
  } else if (command == "write") {
    o.command = C::kWrite;
  } else if (command == "check") {
    o.command = C::kCheck;
  } else if (command == "line") {
    o.command = C::kLine;
  } else if (command == "search") {
    o.command = C::kSearch;
  } else if (command == "factory") {
    o.command = C::kFactory;
  } else if (command == "survey") {
    o.command = C::kSurvey;
  } else {
    error = "unknown command: " + command;
    return false;
  }
  const bool search = o.command == C::kSearch;
  const bool survey = o.command == C::kSurvey;
  const bool line = o.command == C::kLine;
  const bool takesFile = o.command == C::kWrite || o.command == C::kCheck || line;
  const bool writes = o.command == C::kWrite || line;
  const bool deviceRun = o.command == C::kRead || o.command == C::kWrite ||
                         o.command == C::kCheck || o.command == C::kFactory || line;

  // The order of the branches carries rules: search and survey each have a catch-all refusal after
  // the options they share with others, so a branch added below those refusals is never reached
  // for that command.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps `i` past the value it takes, so the loop does not see it as an option. The next
    // argument is taken whatever it looks like: "--port --id" makes "--id" the port name.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    int n = 0;
    // Help wins over whatever follows it and skips the checks after the loop, but a bad argument
    // before it has already ended the parse.
    if (a == "--help" || a == "-h") {
      o.command = C::kHelp;
      return true;
    } else if (a == "--port") {
      if (!value(v)) return false;
      o.port = v;
    } else if (a == "--trace") {
      if (!value(v)) return false;
      o.traceFile = v;
    } else if (a == "--low-baud" && search) {
      o.lowBaud = true;
    } else if (search) {
      error = "search takes only --port, --low-baud and --trace: " + a;
      return false;
    } else if (a == "--baud") {
      if (!value(v)) return false;
      // A rate passes only if going to its list position and back gives the same number. That
      // refuses a rate the list lacks, whatever position BaudIndex returns for it.
      if (!ParseInt(v, 1, 999999, n) ||
          BaudAt(BaudIndex(static_cast<uint32_t>(n))) != static_cast<uint32_t>(n)) {
        error = "--baud takes one of 600 1200 2400 4800 9600 19200 38400 57600 115200 230400";
        return false;
      }
      o.baudPosition = BaudIndex(static_cast<uint32_t>(n));
    } else if (a == "--data") {
      if (!value(v)) return false;
      if (!ParseInt(v, 7, 8, n)) {
        error = "--data takes 7 or 8";
        return false;
      }
      // Position 0 stands for 7 bits and 1 for 8. Stop bits work alike below: 1 becomes 0 and 2
      // becomes 1.
      o.dataBitsPosition = n - 7;
    } else if (a == "--parity") {
      if (!value(v)) return false;
      if (v == "none") {
        o.parityPosition = 0;
      } else if (v == "odd") {
        o.parityPosition = 1;
      } else if (v == "even") {
        o.parityPosition = 2;
      } else {
        error = "--parity takes none, odd or even";
        return false;
      }
    } else if (a == "--stop") {
      if (!value(v)) return false;
      if (!ParseInt(v, 1, 2, n)) {
        error = "--stop takes 1 or 2";
        return false;
      }
      o.stopBitsPosition = n - 1;
    } else if ((a == "--from" || a == "--to") && survey) {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 254, n)) {
        error = a + " takes 0 to 254";
        return false;
      }
      (a == "--from" ? o.from : o.to) = n;
    } else if (survey) {
      error = "survey takes only --port, the line options, --from, --to and --trace: " + a;
      return false;
    } else if (a == "--id") {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 254, n)) {
        error = "--id takes 0 to 254";
        return false;
      }
      o.deviceId = n;
    } else if (a == "--log" && deviceRun) {
      if (!value(v)) return false;
      o.logFile = v;
    } else if (a == "--out" && o.command == C::kRead) {
      if (!value(v)) return false;
      // The output of read shares the field that holds the input file of the other commands, so
      // users of `file` must look at the command first.
      o.file = v;
    } else if ((a == "--station" || a == "--operator") && deviceRun) {
      if (!value(v)) return false;
      (a == "--station" ? o.station : o.operatorName) = v;
    } else if (a == "--serial" && deviceRun && !line) {
      // Line mode asks for a serial per unit, so there the option falls through to the refusal at
      // the end.
      if (!value(v)) return false;
      o.serial = v;
    } else if (a == "--expect-sha256" && takesFile) {
      if (!value(v)) return false;
      if (!IsSha256Text(v)) {
        error = "--expect-sha256 takes the 64 hex digits of a SHA-256";
        return false;
      }
      o.expectSha256 = v;
    } else if (a == "--check-only" && line) {
      o.checkOnly = true;
    } else if (a == "--no-serial" && line) {
      o.noSerial = true;
    } else if (a == "--with-id" && writes) {
      o.withId = true;
    } else if (a == "--new-id" && o.command == C::kWrite) {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 254, n)) {
        error = "--new-id takes 0 to 254";
        return false;
      }
      o.newId = n;
    } else if (a == "--with-line" && writes) {
      o.withLine = true;
    } else if (a == "--allow-defaults" && takesFile) {
      o.allowDefaults = true;
    } else if (a == "--no-verify" && o.command == C::kWrite) {
      o.verify = false;
    } else if (takesFile && o.file.empty() && !a.starts_with("--")) {
      // The first argument without a leading "--" is the settings file, wherever it stands. A
      // second one finds `file` filled and is refused as unexpected.
      o.file = a;
    } else {
      error = "unexpected argument: " + a;
      return false;
    }
  }
  // These rules wait until the loop is over because the options may come in any order: --new-id
  // may stand before the --id it needs.
  if (o.command == C::kRead && o.file.empty()) {
    error = "read needs --out FILE";
    return false;
  }
  if (takesFile && o.file.empty()) {
    error = command + " needs the initial-settings file";
    return false;
  }
  if (line && o.logFile.empty()) {
    error = "line needs --log FILE: every unit is recorded";
    return false;
  }
  if (line && o.checkOnly && (o.withId || o.withLine)) {
    error = "--check-only writes nothing: --with-id and --with-line do not go with it";
    return false;
  }
  // Tests whether --id was given, not its number, so --id 0 satisfies it.
  if (o.newId && !o.deviceId) {
    error = "--new-id needs --id, the device whose ID changes";
    return false;
  }
  if (o.newId && o.withId) {
    error = "--new-id and --with-id are two ways of the same change: give one";
    return false;
  }
  // The survey's progress bar divides by to - from + 1; with this rule that is 1 or more.
  if (survey && o.from > o.to) {
    error = "--from must not be above --to";
    return false;
  }
  return true;
}

// The command line wins over the environment. An option given as an empty text counts as left out
// and is filled too. The lookup is passed in as a function, and an empty function leaves `o`
// unchanged.
void TakeEnvironment(TagprepOptions& o,
                     const std::function<std::string(const std::string&)>& environment) {
  if (!environment) return;
  if (o.station.empty()) o.station = environment("CORVANE_STATION");
  if (o.operatorName.empty()) o.operatorName = environment("CORVANE_OPERATOR");
}
