#include "protocol/config_commands.h"

#include "protocol/line_lists.h"

namespace {

// Index of d0 in the decoded answer. It must agree with the offset DataCount subtracts, since the
// size checks here rest on that count.
constexpr std::size_t kDataStart = 7;

// The 0xE9 codes of the baud list's positions 0-9 (600 ... 230,400).
constexpr uint8_t kBaudCodes[kBaudCount] = {12, 13, 14, 15, 16, 1, 2, 3, 4, 5};

}  // namespace

uint32_t LowByteFirstValue(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value * 256 + bytes[i];
  return value;
}

void AppendLowByteFirst(std::vector<uint8_t>& out, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string_view RssiSelectionText(uint32_t value) {
  if (value == 0) return "Selected";
  if (value == 1) return "Maximum";
  return {};
}

// ProtocolPositionOf reverses this for each position 0-9, and ProtocolListText uses the same
// order; the three must change together.
ProtocolSetting ProtocolAtPosition(int position) {
  if (position >= 1 && position <= 8) {
    return {kProtocolModeIso15693, static_cast<uint8_t>(position - 1)};
  }
  if (position == 9) return {2, 0};
  return {0, 0};
}

int ProtocolPositionOf(ProtocolSetting protocol) {
  // A variant beyond the eight ISO15693 ones would land on another mode's position; it reads
  // as no known protocol instead.
  if (protocol.mode == kProtocolModeIso15693 && protocol.variant < kProtocolNumberCount) {
    return protocol.variant + 1;
  }
  // The variant is ignored here, so (2, 3) shows as position 9, and converting back gives (2, 0).
  if (protocol.mode == 2) return 9;
  return 0;
}

std::string_view ProtocolListText(int position) {
  static constexpr std::string_view kTexts[kProtocolListCount] = {"IDLE",
                                                                  "ISO15693, low, single 1/4",
                                                                  "ISO15693, low, single 1/256",
                                                                  "ISO15693, high, single 1/4",
                                                                  "ISO15693, high, single 1/256",
                                                                  "ISO15693, low, double 1/4",
                                                                  "ISO15693, low, double 1/256",
                                                                  "ISO15693, high, double 1/4",
                                                                  "ISO15693, high, double 1/256",
                                                                  "ISO14443A, 106kbps"};
  if (position < 0 || position >= kProtocolListCount) return {};
  return kTexts[position];
}

// The codes form two runs: 12-16 become positions 0-4 and 1-5 become 5-9, so code 4 lands on 8.
// This has to stay the inverse of kBaudCodes.
int BaudPositionOfCode(uint8_t code) {
  if (code >= 12 && code <= 16) return code - 12;
  if (code >= 1 && code <= 5) return code + 4;
  return kBaudPosition115200;
}

// The lookup needs no range check, because BaudPositionOfCode returns a list position for every
// code.
uint32_t BaudRateOfCode(uint8_t code) { return kBaudList[BaudPositionOfCode(code)]; }

uint8_t BaudCodeOfRate(uint32_t baud) { return kBaudCodes[BaudIndex(baud)]; }

uint8_t BaudCodeAtPosition(int baudPosition) {
  if (baudPosition < 0 || baudPosition >= kBaudCount) return kBaudCodes[kBaudPosition115200];
  return kBaudCodes[baudPosition];
}

int DataBitsOfCode(uint8_t code) { return code == 0 ? 7 : 8; }

int ParityOfCode(uint8_t code) { return code <= 2 ? code : 0; }

int StopBitsOfCode(uint8_t code) { return code == 1 ? 2 : 1; }

// Unlisted codes are replaced so that the positions match what LineSettingsOfCodes applies:
// data-bits code 5 becomes position 1, which is 8 bits.
LinePositions LinePositionsOfCodes(const LineCodes& codes) {
  LinePositions p;
  p.baud = BaudPositionOfCode(codes.baud);
  p.dataBits = codes.dataBits <= 1 ? codes.dataBits : 1;
  p.parity = codes.parity <= 2 ? codes.parity : 0;
  p.stopBits = codes.stopBits <= 1 ? codes.stopBits : 0;
  return p;
}

// Lets a caller tell a real code from one that LinePositionsOfCodes has replaced by its fallback.
bool LineCodesInLists(const LineCodes& codes) {
  return codes.dataBits <= 1 && codes.parity <= 2 && codes.stopBits <= 1;
}

LineSettings LineSettingsOfCodes(const LineCodes& codes) {
  LineSettings line;
  line.baud = BaudRateOfCode(codes.baud);
  line.dataBits = DataBitsOfCode(codes.dataBits);
  line.parity = ParityOfCode(codes.parity);
  line.stopBits = StopBitsOfCode(codes.stopBits) == 2 ? 2 : 0;  // LineSettings keeps the OS code
  return line;
}

// Values without a code are replaced, not reported: data bits other than 7 become 8, parity other
// than 1 or 2 becomes none, and a stop-bits value other than 2 becomes one stop bit.
LineCodes LineCodesOf(const LineSettings& line) {
  LineCodes codes;
  codes.baud = BaudCodeOfRate(line.baud);
  codes.dataBits = line.dataBits == 7 ? 0 : 1;
  codes.parity = line.parity == 1 || line.parity == 2 ? static_cast<uint8_t>(line.parity) : 0;
  codes.stopBits = line.stopBits == 2 ? 1 : 0;
  return codes;
}

std::optional<LineCodes> ReadLineCodes(ResponseBytes r) {
  if (DataCount(r) < 4) return std::nullopt;
  const uint8_t* d = r.data() + kDataStart;
  return LineCodes{d[0], d[1], d[2], d[3]};
}

std::optional<LineSettingsAnswer> ReadLineSettingsAnswer(ResponseBytes r) {
  const std::optional<LineCodes> codes = ReadLineCodes(r);
  if (!codes) return std::nullopt;
  LineSettingsAnswer answer;
  answer.codes = *codes;
  // Both echo bytes must be there; with four or five data bytes the codes are still returned and
  // hasEcho stays false. Check it before passing the echoes to LineSettingsWriteData.
  if (DataCount(r) >= 6) {
    answer.hasEcho = true;
    answer.echo1 = r[kDataStart + 4];
    answer.echo2 = r[kDataStart + 5];
  }
  return answer;
}

std::vector<uint8_t> LineSettingsWriteData(const LineCodes& codes, uint8_t echo1, uint8_t echo2) {
  return {codes.baud, codes.dataBits, codes.parity, codes.stopBits, echo1, echo2};
}

std::optional<IdQueryAnswer> ReadIdQueryAnswer(ResponseBytes r) {
  if (DataCount(r) < 1) return std::nullopt;
  IdQueryAnswer answer;
  // The device's own ID comes from d0, because R[0] holds the broadcast ID the query was sent to.
  answer.deviceId = r[kDataStart];
  if (DataCount(r) >= 3) {
    answer.hasEcho = true;
    answer.echo1 = r[kDataStart + 1];
    answer.echo2 = r[kDataStart + 2];
  }
  return answer;
}

std::vector<uint8_t> IdWriteData(uint8_t newId, uint8_t echo1, uint8_t echo2) {
  return {newId, echo1, echo2};
}

std::vector<uint8_t> FactoryStartData() { return {kFactoryStepStart}; }

// Pass FactoryAnswer::tokens from the step-0 answer. With no tokens the frame is just the step
// byte.
std::vector<uint8_t> FactoryConfirmData(std::span<const uint8_t> tokens) {
  std::vector<uint8_t> data;
  data.reserve(1 + tokens.size());
  data.push_back(kFactoryStepConfirm);
  data.insert(data.end(), tokens.begin(), tokens.end());
  return data;
}

std::vector<uint8_t> FactoryExecuteData() { return {kFactoryStepExecute}; }

std::optional<FactoryAnswer> ReadFactoryAnswer(ResponseBytes r) {
  // DataBytes makes a copy, so the tokens stay valid after the response buffer is reused.
  std::vector<uint8_t> data = DataBytes(r);
  if (data.empty()) return std::nullopt;
  FactoryAnswer answer;
  answer.step = data[0];
  // An answer with d0 alone leaves the tokens empty; the empty check above is what makes begin() +
  // 1 valid.
  answer.tokens.assign(data.begin() + 1, data.end());
  return answer;
}
