#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The ASCII-hex frames of the device protocol.
//   request:  ":" ID ~ID CRC8 CMD LEN_L LEN_H DATA... SUM_L SUM_H "$" CR LF
//   response: "[" ID ~ID ~CRC8 CMD LEN_L LEN_H STATUS DATA... SUM_L SUM_H "]"
// The sum is the 16-bit sum of command, length bytes and data (or payload) bytes.

// Most data bytes a request may carry: what fits a 65,536-byte transmit buffer.
inline constexpr std::size_t kMaxRequestData = 32758;

// CRC-8, polynomial 0x07, initial 0, MSB first, no reflection, no final XOR.
uint8_t Crc8(const uint8_t* bytes, std::size_t count);

// The request frame text (2n + 20 characters, CR LF included).
std::string EncodeRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                          std::size_t length);
inline std::string EncodeRequest(uint8_t deviceId, uint8_t command,
                                 const std::vector<uint8_t>& data) {
  return EncodeRequest(deviceId, command, data.data(), data.size());
}

// Value of the hex pair at `pos` of `line`; reading stops at the end of the text, and a
// character that is not a digit or letter ends the pair with the value reached so far.
uint8_t HexPairValue(std::string_view line, std::size_t pos);

// A received line (CR and LF removed, at least 18 characters): end character, check byte, sum.
bool IsValidResponse(std::string_view line);

// The byte sequence R of a response line: pairs from position 1 up to "]".
std::vector<uint8_t> DecodeResponse(std::string_view line);
