/*
 * Turns a frame sent, a line received and the decoded answer into text for the terminal, and the
 * answer's status into an exit status. DescribeAnswer does the main work: the status line comes
 * first, then the raw data, then fields chosen by the command that was sent. Field readers return
 * an empty optional when they cannot read the answer, which mostly becomes an "answer too short"
 * line, so the raw data stays visible beside it. The functions return strings and leave printing
 * to the caller.
 */
#include "cli/corvane-cmd/cmd_output.h"

#include <cstdio>
#include <optional>

#include "base/string_table.h"
#include "cli/corvane-cmd/cmd_options.h"
#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"

namespace {

// Three characters hold two digits and the terminating zero, enough for the largest value, FF.
std::string Hex2(uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string Hex0x(uint8_t value) { return "0x" + Hex2(value); }

std::string TooShort(const char* field) { return std::string(field) + ": answer too short"; }

// Anything but 0 is shown as RX_IN2.
std::string InputText(uint8_t input) { return input == 0 ? "RX_IN1" : "RX_IN2"; }

// Printable ASCII as it is, every other byte as \xNN, so a terminal never sees control bytes.
std::string Printable(std::string_view text) {
  // The backslash is escaped as well, as \x5C, so a literal \x41 in the text cannot be mistaken
  // for an escaped byte.
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out.push_back(c);
    } else {
      out += "\\x" + Hex2(b);
    }
  }
  return out;
}

std::string ParityName(int parity) {
  if (parity == 1) return "odd parity";
  if (parity == 2) return "even parity";
  return "no parity";
}

// Shows the decoded settings and, in parentheses, the four raw codes they came from. The stop bits
// are taken from the code through StopBitsOfCode, since LineSettings keeps the serial API's code
// there (2 for two stop bits, 0 for one) and not a count.
std::string LineText(const LineCodes& codes) {
  const LineSettings line = LineSettingsOfCodes(codes);
  return std::to_string(line.baud) + " bit/s, " + std::to_string(line.dataBits) + " data bits, " +
         ParityName(line.parity) + ", " +
         (StopBitsOfCode(codes.stopBits) == 2 ? "2 stop bits" : "1 stop bit") + " (codes " +
         Hex2(codes.baud) + " " + Hex2(codes.dataBits) + " " + Hex2(codes.parity) + " " +
         Hex2(codes.stopBits) + ")";
}

// The number echoed in the answer, not the one requested, selects the row that decodes the value.
// A mismatch is noted in the line and decoding goes on. `requestData` may be empty, in which case
// there is nothing to compare.
void DescribeSetting(std::span<const uint8_t> requestData, ResponseBytes r,
                     std::vector<std::string>& lines) {
  const std::optional<uint8_t> echo = ReadSettingEcho(r);
  if (!echo) {
    lines.push_back(TooShort("setting"));
    return;
  }
  std::string line = "setting " + std::to_string(*echo);
  if (!requestData.empty() && requestData[0] != *echo) {
    line += " (the request named setting " + std::to_string(requestData[0]) + ")";
  }
  const SettingRow* row = FindSettingRow(*echo);
  if (row == nullptr) {
    lines.push_back(line + ": unknown setting number");
    return;
  }
  const std::optional<SettingValue> value = row->ReadValue(r);
  if (!value) {
    // The line built so far serves as the field name, giving for example "setting 5: answer too
    // short".
    lines.push_back(TooShort(line.c_str()));
    return;
  }
  // Narrows one part of the value to a byte. It dereferences `value`, so it must stay below the
  // check above.
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(value->parts[i]); };
  if (*echo == kSettingProtocol) {
    const std::string_view text = ProtocolListText(ProtocolPositionOf({byte(0), byte(1)}));
    lines.push_back(line + " protocol mode " + std::to_string(byte(0)) + " variant " +
                    std::to_string(byte(1)) + " (" + std::string(text) + ")");
    return;
  }
  if (*echo == kSettingRxInput) {
    lines.push_back(line + " rx input dynamic switching " + std::to_string(byte(0)) + ", input " +
                    InputText(byte(1)));
    return;
  }
  // Settings other than the two handled above show just their first part; the RSSI selection also
  // gets its name when there is one.
  line += " value " + std::to_string(value->parts[0]);
  if (*echo == kSettingRssiSelection) {
    const std::string_view text = RssiSelectionText(value->parts[0]);
    if (!text.empty()) line += " (" + std::string(text) + ")";
  }
  lines.push_back(line);
}

}  // namespace

// Drops the line end of the frame, so the caller decides how the printed line ends. A frame of
// nothing but CR and LF leaves just the "S " prefix.
std::string SentLine(std::string_view frame) {
  while (!frame.empty() && (frame.back() == '\r' || frame.back() == '\n')) frame.remove_suffix(1);
  return "S " + std::string(frame);
}

std::string ReceivedLine(std::string_view line) { return "R " + std::string(line); }

// Picks the received lines out of a frame trace, in their order. What precedes the first colon of
// a line is skipped, and the line counts as received if R: follows: 12:R:[00] gives [00]. Lines
// without a colon or with another mark are passed over.
std::vector<std::string> ReceivedTraceLines(std::string_view traceText) {
  std::vector<std::string> lines;
  while (!traceText.empty()) {
    const std::size_t end = traceText.find('\n');
    std::string_view line = traceText.substr(0, end);
    // With no line feed left, the rest of the text is the last line and all of it is removed,
    // which ends the loop. Adding 1 to npos would wrap to 0 and the loop would never finish.
    traceText.remove_prefix(end == std::string_view::npos ? traceText.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (line.substr(colon + 1, 2) == "R:") lines.emplace_back(line.substr(colon + 3));
  }
  return lines;
}

// Rebuilds a line from decoded bytes, so its hex digits are upper case whatever the received text
// had.
std::string ReencodedLine(ResponseBytes r) {
  std::string line = "[";
  for (uint8_t b : r) line += Hex2(b);
  return line + "]";
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return "(none)";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text += Hex2(b);
  }
  return text;
}

std::string StatusText(uint8_t status) {
  std::string text = "status " + Hex0x(status);
  if (status == kStatusSuccess) return text + " (success)";
  // The setting program's text, in the language installed.
  const int reasonId = ResultCodeTextId(status);
  // An id of 0 stands for a status without a text; the result is then the bare number. One leading
  // line feed is removed below so that the reason follows the number on the same line.
  std::string reason = reasonId != 0 ? LoadText(reasonId) : std::string();
  if (!reason.empty() && reason.front() == '\n') reason.erase(0, 1);
  if (!reason.empty()) text += " " + reason;
  return text;
}

// An answer too short to hold a status counts as a bad line, not as a status other than 0.
int ExitCodeForAnswer(ResponseBytes r) {
  const std::optional<uint8_t> status = ResponseStatus(r);
  if (!status) return kExitBadLine;
  return *status == kStatusSuccess ? kExitStatusZero : kExitOtherStatus;
}

std::vector<std::string> DescribeAnswer(uint8_t command, std::span<const uint8_t> requestData,
                                        ResponseBytes r) {
  std::vector<std::string> lines;
  const std::optional<uint8_t> status = ResponseStatus(r);
  if (!status) {
    lines.push_back("status: answer too short");
    return lines;
  }
  lines.push_back(StatusText(*status));
  const std::vector<uint8_t> data = DataBytes(r);
  lines.push_back("data " + HexBytes(data));
  // The cases below read data[0] without checking, and rely on this return.
  if (data.empty()) return lines;  // an error answer without data: nothing more to show

  switch (command) {
    case kCmdFirmware: {
      const std::optional<std::string> text = ReadFirmwareText(r);
      lines.push_back(text ? "firmware \"" + Printable(*text) + "\"" : TooShort("firmware"));
      break;
    }
    case kCmdInventory: {
      lines.push_back("uid count " + std::to_string(data[0]));
      const std::optional<Uid> uid = ReadUid(r);
      if (uid) {
        lines.push_back("uid " + UidText(*uid));
      } else if (data[0] > 0) {
        // A count of 0 is a normal answer with no uid to show; a missing uid is reported only when
        // the count promised one.
        lines.push_back(TooShort("uid"));
      }
      break;
    }
    case kCmdIsoCommand:
    case kCmdExtendedRead:
    case kCmdExtendedWrite:
      lines.push_back("iso response flags " + Hex0x(data[0]));
      // The first data byte is the flags and the rest the block content: 00 11 22 gives flags 0x00
      // and block data 11 22. A write answer with flags alone gets no block line.
      if (data.size() > 1) {
        lines.push_back("block data " + HexBytes(std::span<const uint8_t>(data).subspan(1)));
      }
      break;
    case kCmdProcessingTime: {
      const std::optional<double> ms = ReadProcessingTimeMs(r);
      if (!ms) {
        lines.push_back(TooShort("processing time"));
        break;
      }
      char text[64];
      // The raw count is sent low byte first: 2C 01 is 44 + 256 = 300 units. It is read after the
      // check above, since it needs a second data byte.
      std::snprintf(text, sizeof text, "processing time %.3f ms (%u units)", *ms,
                    static_cast<unsigned>(data[0] + 256 * data[1]));
      lines.push_back(text);
      break;
    }
    case kCmdRssi: {
      const std::optional<RssiAnswer> rssi = ReadRssiAnswer(r);
      lines.push_back(rssi
                          ? "rssi " + std::to_string(rssi->rssi) + ", input " +
                                InputText(rssi->input) + ", RSSI_M " + std::to_string(rssi->rssiM) +
                                ", RSSI_A " + std::to_string(rssi->rssiA)
                          : TooShort("rssi"));
      break;
    }
    case kCmdProtocolRead: {
      const std::optional<BytePair> p = ReadProtocolAnswer(r);
      if (!p) {
        lines.push_back(TooShort("protocol"));
        break;
      }
      std::string line =
          "protocol mode " + std::to_string(p->first) + ", number " + std::to_string(p->second);
      const std::string_view name = ProtocolReportName(p->second);
      // The name is added only in ISO 15693 mode, and only if the number has one; otherwise the
      // two numbers stand alone.
      if (p->first == kProtocolModeIso15693 && !name.empty())
        line += " (" + std::string(name) + ")";
      lines.push_back(line);
      break;
    }
    case kCmdRxInputRead: {
      const std::optional<BytePair> rx = ReadRxInputAnswer(r);
      lines.push_back(rx ? "rx input dynamic switching " + std::to_string(rx->first) + ", input " +
                               InputText(rx->second)
                         : TooShort("rx input"));
      break;
    }
    case kCmdSettingRead:
    case kCmdSettingWrite:
      // Read and write answers are decoded alike; the request data goes along for the comparison
      // of setting numbers.
      DescribeSetting(requestData, r, lines);
      break;
    case kCmdIdQuery: {
      const std::optional<IdQueryAnswer> id = ReadIdQueryAnswer(r);
      std::string line = "device id " + std::to_string(id->deviceId);
      line += id->hasEcho ? ", echo " + Hex2(id->echo1) + " " + Hex2(id->echo2) : ", no echo bytes";
      lines.push_back(line);
      break;
    }
    case kCmdIdWrite:
      lines.push_back("device id stored " + std::to_string(data[0]));
      break;
    case kCmdLineSettingsRead: {
      const std::optional<LineSettingsAnswer> answer = ReadLineSettingsAnswer(r);
      if (!answer) {
        lines.push_back(TooShort("line settings"));
        break;
      }
      std::string line = "line settings " + LineText(answer->codes);
      line += answer->hasEcho ? ", echo " + Hex2(answer->echo1) + " " + Hex2(answer->echo2)
                              : ", no echo bytes";
      lines.push_back(line);
      break;
    }
    case kCmdLineSettingsWrite: {
      const std::optional<LineCodes> codes = ReadLineCodes(r);
      lines.push_back(codes ? "line settings stored " + LineText(*codes)
                            : TooShort("line settings"));
      break;
    }
    case kCmdFactory: {
      const std::optional<FactoryAnswer> answer = ReadFactoryAnswer(r);
      lines.push_back("factory step " + std::to_string(answer->step) + ", bytes " +
                      HexBytes(answer->tokens));
      break;
    }
    // A command without a case here still has its status and data lines from above.
    default:
      break;
  }
  return lines;
}
