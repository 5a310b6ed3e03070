/*
 * Turns the argument list into a request ready to send, or into a help or error result, and works
 * out how long to wait for the answer. One pass over the arguments fills the line settings and
 * sets aside everything that is not an option; the set-aside words are decoded afterwards as the
 * command code and its data bytes. The two number parsers report failure by their return value,
 * and the caller words the message. Nothing here opens a port or prints.
 */
#include "cli/corvane-cmd/cmd_options.h"

#include <cctype>
#include <string_view>

#include "link/device_frame.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"

namespace {

// Accepts plain digits up to `max`, with no sign or spaces. The limit of 12 characters keeps the
// 64-bit sum from overflowing before it is compared with `max`; it counts leading zeros too. `out`
// is left as it was on failure.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty() || text.size() > 12) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max) return false;
  out = value;
  return true;
}

// Gives -1 for a character that is not a hex digit, so a caller can tell that from the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One or two digits give one byte; an even number of digits beyond that gives a run of bytes.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& out) {
  // The prefix goes only when something follows it: 0xFF becomes FF, while a bare 0x stays whole
  // and fails on its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty()) return false;
  // All characters are checked before the first byte is appended, so a rejected text leaves `out`
  // unchanged.
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  if (text.size() <= 2) {
    int value = 0;
    for (char c : text) value = value * 16 + HexDigit(c);
    out.push_back(static_cast<uint8_t>(value));
    return true;
  }
  // Without a full pair for every byte the split would be ambiguous: 0102A0 gives 01 02 A0, but
  // 102A0 is refused.
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
  }
  return true;
}

// Starts from a fresh CmdParse, so a half-filled request does not travel with the message.
CmdParse Error(std::string message) {
  CmdParse parse;
  parse.kind = CmdParse::Kind::kError;
  parse.error = std::move(message);
  return parse;
}

}  // namespace

CmdParse ParseCmdArgs(const std::vector<std::string>& args) {
  CmdParse parse;
  CmdRequest& request = parse.request;
  std::vector<std::string> positional;
  bool optionsDone = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options and positional words may be mixed in any order. A lone - or a word with a single
    // dash is positional too, and fails later as a hex byte.
    if (optionsDone || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    if (arg == "--help") {
      parse.kind = CmdParse::Kind::kHelp;
      return parse;
    }
    // From here on every option takes the next argument as its value, whatever that looks like.
    // The increment of `i` below keeps the value from being read again as an argument.
    if (i + 1 >= args.size()) return Error(arg + " needs a value");
    const std::string& value = args[++i];
    uint64_t number = 0;
    if (arg == "--port") {
      if (value.empty()) return Error("--port needs a port name");
      request.port = value;
    } else if (arg == "--baud") {
      if (!ParseDecimal(value, 4000000, number) || number == 0) {
        return Error("--baud: not a bit rate: " + value);
      }
      request.line.baud = static_cast<uint32_t>(number);
    } else if (arg == "--data") {
      if (value != "7" && value != "8") return Error("--data must be 7 or 8");
      request.line.dataBits = value == "7" ? 7 : 8;
    } else if (arg == "--parity") {
      if (value == "none") {
        request.line.parity = 0;
      } else if (value == "odd") {
        request.line.parity = 1;
      } else if (value == "even") {
        request.line.parity = 2;
      } else {
        return Error("--parity must be none, odd or even");
      }
    } else if (arg == "--stop") {
      if (value != "1" && value != "2") return Error("--stop must be 1 or 2");
      request.line.stopBits = value == "1" ? 0 : 2;  // the serial API's codes
    } else if (arg == "--id") {
      if (!ParseDecimal(value, 255, number)) return Error("--id must be 0 to 255");
      request.deviceId = static_cast<uint8_t>(number);
    } else if (arg == "--timeout") {
      if (!ParseDecimal(value, 3600000, number) || number == 0) {
        return Error("--timeout must be 1 to 3600000 ms");
      }
      request.timeoutMs = static_cast<uint32_t>(number);
    } else if (arg == "--trace") {
      if (value.empty()) return Error("--trace needs a folder");
      request.traceFolder = value;
    } else {
      return Error("unknown option " + arg);
    }
  }

  // Checked after the whole list has been read, since the port may come after the command.
  if (request.port.empty()) return Error("--port is required");
  if (positional.empty()) return Error("the command code is missing");
  std::vector<uint8_t> command;
  // The parser also takes runs of bytes, so the size check is what refuses a code such as 2101.
  if (!ParseHexBytes(positional[0], command) || command.size() != 1) {
    return Error("not a command code (one hex byte): " + positional[0]);
  }
  request.command = command[0];
  for (std::size_t i = 1; i < positional.size(); ++i) {
    if (!ParseHexBytes(positional[i], request.data)) {
      return Error("not a hex byte: " + positional[i]);
    }
  }
  // The limit applies to the total, because the BYTE arguments are appended to one list: 0102 A0
  // counts as three.
  if (request.data.size() > kMaxRequestData) return Error("too many data bytes");
  parse.kind = CmdParse::Kind::kRun;
  return parse;
}

std::string CmdUsage() {
  return "usage: corvane-cmd --port NAME [--baud B] [--data 7|8] [--parity none|odd|even]\n"
         "                   [--stop 1|2] [--id N] [--timeout MS] [--trace DIR] [--lang en|ja]\n"
         "                   CMD [BYTE ...]\n"
         "Sends one request to a Corvane R/W and prints the frame sent, the line received and\n"
         "its decoded fields. CMD and BYTEs are hexadecimal (FF, 0xff; 0102A0 is 01 02 A0).\n"
         "Defaults: 115200 bit/s, 8 data bits, no parity, 1 stop bit, device ID 0, the\n"
         "response-time allowance of the bit rate. --trace keeps the frame trace rs485.log in "
         "DIR.\n"
         "--lang: the language of the device's error texts (else CORVANE_LANG, else debug.ini\n"
         "[DEBUG] LANG; Japanese by default).\n"
         "Exit status: 0 status 0, 1 another status, 2 usage or port error, 3 no answer in time,\n"
         "4 a bad line.\n";
}

// A --timeout is used as given, without the factor for the factory step. The data must be tested
// for emptiness before its first byte is looked at, as a request may carry none.
uint32_t CmdTimeoutMs(const CmdRequest& request) {
  if (request.timeoutMs) return *request.timeoutMs;
  const uint32_t allowance = ResponseAllowanceMs(request.line.baud);
  const bool factoryExecute = request.command == kCmdFactory && !request.data.empty() &&
                              request.data[0] == kFactoryStepExecute;
  return factoryExecute ? allowance * kFactoryExecuteAllowanceFactor : allowance;
}
