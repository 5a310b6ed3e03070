/*
 * Converts between raw bytes and the ASCII-hex text of device frames, in both directions. Requests
 * are built in one pass that writes each byte and adds it to the sum. Responses take two
 * independent steps: validation reads the text without producing bytes, and decoding checks
 * nothing, so validate first. No state is kept between calls.
 */
#include "link/device_frame.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t value) {
  out.push_back(kHexDigits[value >> 4]);
  out.push_back(kHexDigits[value & 0x0F]);
}

// Letters count on past F, so G is 16 and Z is 35.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

}  // namespace

uint8_t Crc8(const uint8_t* bytes, std::size_t count) {
  uint8_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    }
  }
  return crc;
}

std::string EncodeRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                          std::size_t length) {
  const uint8_t idPair[2] = {deviceId, static_cast<uint8_t>(deviceId ^ 0xFF)};
  const auto lengthLow = static_cast<uint8_t>(length & 0xFF);
  const auto lengthHigh = static_cast<uint8_t>((length >> 8) & 0xFF);

  std::string frame;
  // 20 is the fixed part: ":" 1, ID pair and CRC 6, command 2, length 4, sum 4, "$" CR LF 3.
  frame.reserve(2 * length + 20);
  frame.push_back(':');
  AppendHex(frame, idPair[0]);
  AppendHex(frame, idPair[1]);
  AppendHex(frame, Crc8(idPair, 2));
  AppendHex(frame, command);
  AppendHex(frame, lengthLow);
  AppendHex(frame, lengthHigh);
  uint16_t sum = static_cast<uint16_t>(command + lengthLow + lengthHigh);
  for (std::size_t i = 0; i < length; ++i) {
    AppendHex(frame, data[i]);
    sum = static_cast<uint16_t>(sum + data[i]);
  }
  AppendHex(frame, static_cast<uint8_t>(sum & 0xFF));
  AppendHex(frame, static_cast<uint8_t>(sum >> 8));
  frame += "$\r\n";
  return frame;
}

uint8_t HexPairValue(std::string_view line, std::size_t pos) {
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + 2; ++i) {
    if (i >= line.size() || line[i] == '\0') break;
    // Shifting comes before the digit test, so "4?" gives 64, while a lone "4" at the end of the
    // text gives 4.
    value *= 16;
    const int digit = DigitValue(line[i]);
    if (digit < 0) break;
    value += static_cast<unsigned>(digit);
  }
  return static_cast<uint8_t>(value & 0xFF);
}

bool IsValidResponse(std::string_view line) {
  const std::size_t length = line.size();
  // Callers offer lines of at least 18 characters; guard shorter ones all the same.
  if (length < 18 || line[length - 1] != ']') return false;

  const uint8_t idPair[2] = {HexPairValue(line, 1), HexPairValue(line, 3)};
  // Responses carry the CRC inverted: for ID 0x01 the CRC of 01 FE is 0xE1, so the line must hold
  // 1E.
  if (HexPairValue(line, 5) != static_cast<uint8_t>(Crc8(idPair, 2) ^ 0xFF)) return false;

  uint16_t sum = 0;
  // Starts at the command and stops before the four sum digits; an 18-character line adds
  // positions 7, 9 and 11.
  for (std::size_t p = 7; p < length - 5; p += 2) {
    sum = static_cast<uint16_t>(sum + HexPairValue(line, p));
  }
  const uint16_t stored =
      static_cast<uint16_t>(HexPairValue(line, length - 3) * 256 + HexPairValue(line, length - 5));
  return stored == sum;
}

std::vector<uint8_t> DecodeResponse(std::string_view line) {
  std::vector<uint8_t> bytes;
  bytes.reserve(line.size() / 2);
  for (std::size_t p = 1; p < line.size(); p += 2) {
    // Only a "]" at the start of a pair ends decoding; the two sum bytes stay in the result.
    if (line[p] == ']') break;
    bytes.push_back(HexPairValue(line, p));
  }
  return bytes;
}
