#include "cli/tagprep-cli/tagprep_options.h"

#include <cstdint>

#include "link/port_discovery.h"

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

}  // namespace

std::string TagprepUsage() {
  return "usage:\n"
         "  tagprep-cli read [connection] --out FILE\n"
         "  tagprep-cli write FILE [connection] [--with-id] [--with-line]\n"
         "  tagprep-cli search [--port NAME] [--low-baud]\n"
         "  tagprep-cli factory [connection]\n"
         "connection: [--port NAME] [--baud B] [--data 7|8] [--parity none|odd|even]"
         " [--stop 1|2] [--id N]\n"
         "exit: 0 every exchange succeeded, 1 device error status, 2 usage or validation,"
         " 3 port cannot be opened or no answer\n";
}

bool ParseTagprepOptions(const std::vector<std::string>& args, TagprepOptions& o,
                         std::string& error) {
  o = TagprepOptions{};
  if (args.empty()) {
    error = "no command";
    return false;
  }
  const std::string& command = args[0];
  if (command == "read") {
    o.command = TagprepOptions::Command::kRead;
  } else if (command == "write") {
    o.command = TagprepOptions::Command::kWrite;
  } else if (command == "search") {
    o.command = TagprepOptions::Command::kSearch;
  } else if (command == "factory") {
    o.command = TagprepOptions::Command::kFactory;
  } else {
    error = "unknown command: " + command;
    return false;
  }
  const bool search = o.command == TagprepOptions::Command::kSearch;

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
    if (a == "--port") {
      if (!value(v)) return false;
      o.port = v;
    } else if (a == "--low-baud" && search) {
      o.lowBaud = true;
    } else if (search) {
      error = "search takes only --port and --low-baud: " + a;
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
    } else if (a == "--id") {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 254, n)) {
        error = "--id takes 0 to 254";
        return false;
      }
      o.deviceId = n;
    } else if (a == "--out" && o.command == TagprepOptions::Command::kRead) {
      if (!value(v)) return false;
      o.file = v;
    } else if (a == "--with-id" && o.command == TagprepOptions::Command::kWrite) {
      o.withId = true;
    } else if (a == "--with-line" && o.command == TagprepOptions::Command::kWrite) {
      o.withLine = true;
    } else if (a == "--allow-defaults" && o.command == TagprepOptions::Command::kWrite) {
      o.allowDefaults = true;
    } else if (o.command == TagprepOptions::Command::kWrite && o.file.empty() &&
               !a.starts_with("--")) {
      o.file = a;
    } else {
      error = "unexpected argument: " + a;
      return false;
    }
  }
  if (o.command == TagprepOptions::Command::kRead && o.file.empty()) {
    error = "read needs --out FILE";
    return false;
  }
  if (o.command == TagprepOptions::Command::kWrite && o.file.empty()) {
    error = "write needs the initial-settings file";
    return false;
  }
  return true;
}
