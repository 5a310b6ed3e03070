#include "cli/tagprep-cli/tagprep_options.h"

#include <cstdint>

#include "protocol/line_lists.h"

namespace {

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

}  // namespace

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
         "--log FILE:   appends one CSV line per device run (written whole or not at all)\n"
         "--trace FILE: the frame trace (debug.ini [DEBUG] LOG and PATH are honoured too)\n"
         "exit: 0 success (survey: one or more devices answered)\n"
         "      1 device error status, a value outside the lists, or verification failed\n"
         "      2 usage, validation, unreadable or unwritable file, no port\n"
         "      3 port cannot be opened, or no answer (survey: no device answered)\n";
}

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
  const bool deviceRun =
      o.command == C::kRead || o.command == C::kWrite || o.command == C::kFactory;

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      o.file = v;
    } else if (a == "--with-id" && o.command == C::kWrite) {
      o.withId = true;
    } else if (a == "--new-id" && o.command == C::kWrite) {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 254, n)) {
        error = "--new-id takes 0 to 254";
        return false;
      }
      o.newId = n;
    } else if (a == "--with-line" && o.command == C::kWrite) {
      o.withLine = true;
    } else if (a == "--allow-defaults" && o.command == C::kWrite) {
      o.allowDefaults = true;
    } else if (a == "--no-verify" && o.command == C::kWrite) {
      o.verify = false;
    } else if (o.command == C::kWrite && o.file.empty() && !a.starts_with("--")) {
      o.file = a;
    } else {
      error = "unexpected argument: " + a;
      return false;
    }
  }
  if (o.command == C::kRead && o.file.empty()) {
    error = "read needs --out FILE";
    return false;
  }
  if (o.command == C::kWrite && o.file.empty()) {
    error = "write needs the initial-settings file";
    return false;
  }
  if (o.newId && !o.deviceId) {
    error = "--new-id needs --id, the device whose ID changes";
    return false;
  }
  if (o.newId && o.withId) {
    error = "--new-id and --with-id are two ways of the same change: give one";
    return false;
  }
  if (survey && o.from > o.to) {
    error = "--from must not be above --to";
    return false;
  }
  return true;
}
