/*
 * Encodes a device's answer as a text frame and decodes a host's request, both carrying bytes as
 * hex digits between a start and an end mark. The two directions differ in their marks and in the
 * form of the ID's CRC, so an encoded answer can't be fed back to the parser. Parsing checks
 * shape, digits, CRC and sum in that order, and fills in the result only after all of them pass.
 */
#include "sim/response_frame.h"

#include "link/device_frame.h"

namespace {

void AppendHex(std::string& out, uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 0x0F]);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeResponse(uint8_t deviceId, uint8_t command, uint8_t status,
                           const std::vector<uint8_t>& data) {
  const uint8_t idBytes[2] = {deviceId, static_cast<uint8_t>(deviceId ^ 0xFF)};
  // The length field counts the status byte too: three data bytes give 4, sent as "0400", low byte
  // first.
  const std::size_t payload = data.size() + 1;
  const uint8_t lenLow = static_cast<uint8_t>(payload & 0xFF);
  const uint8_t lenHigh = static_cast<uint8_t>((payload >> 8) & 0xFF);
  std::string out;
  // Exact size: 20 is the "[", eight bytes outside the payload as 16 digits, and the three closing
  // characters.
  out.reserve(2 * payload + 20);
  out.push_back('[');
  AppendHex(out, idBytes[0]);
  AppendHex(out, idBytes[1]);
  // Answers carry the CRC inverted; ParseRequest compares a request's CRC uninverted.
  AppendHex(out, static_cast<uint8_t>(Crc8(idBytes, 2) ^ 0xFF));
  AppendHex(out, command);
  AppendHex(out, lenLow);
  AppendHex(out, lenHigh);
  AppendHex(out, status);
  // The ID bytes and their CRC stay out of the sum. Command 1, status 0 and data FF 02 have length
  // 3, so the sum is 0x0105, sent as "0501".
  uint16_t sum = static_cast<uint16_t>(command + lenLow + lenHigh + status);
  for (uint8_t b : data) {
    AppendHex(out, b);
    sum = static_cast<uint16_t>(sum + b);
  }
  AppendHex(out, static_cast<uint8_t>(sum & 0xFF));
  AppendHex(out, static_cast<uint8_t>(sum >> 8));
  out += "]\r\n";
  return out;
}

ParsedRequest ParseRequest(const std::string& line) {
  ParsedRequest r;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // ":" + 8 bytes of header and sum as 16 digits + "$" is the shortest request.
  if (text.size() < 18 || text.front() != ':' || text.back() != '$') return r;
  const std::size_t digits = text.size() - 2;
  if (digits % 2 != 0) return r;
  std::vector<uint8_t> bytes;
  bytes.reserve(digits / 2);
  for (std::size_t p = 1; p + 1 < text.size(); p += 2) {
    const int hi = DigitValue(text[p]);
    const int lo = DigitValue(text[p + 1]);
    if (hi < 0 || lo < 0) return r;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  // bytes: ID ~ID CRC CMD LEN_L LEN_H DATA... SUM_L SUM_H
  if (Crc8(bytes.data(), 2) != bytes[2]) return r;
  // Can't underflow: at least 16 digits were required above, so there are eight bytes or more.
  const std::size_t dataCount = bytes.size() - 8;
  uint16_t sum = 0;
  for (std::size_t i = 3; i < bytes.size() - 2; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  const uint16_t stored =
      static_cast<uint16_t>(bytes[bytes.size() - 2] | (bytes[bytes.size() - 1] << 8));
  if (sum != stored) return r;
  r.wellFormed = true;
  r.deviceId = bytes[0];
  r.command = bytes[3];
  r.lengthField = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  // A wrong length doesn't reject the request; the caller sees it here, and data holds what
  // actually arrived.
  r.lengthMatches = r.lengthField == dataCount;
  r.data.assign(bytes.begin() + 6, bytes.end() - 2);
  return r;
}
