#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Response frames as the reader/writer sends them:
//   "[" ID ~ID ~CRC8 CMD LEN_L LEN_H STATUS DATA... SUM_L SUM_H "]" CR LF
// The check byte is the complement of the CRC-8 over (ID, ~ID); the length counts the status and
// the data; the sum covers the command, both length bytes, the status and the data.

// The whole line as it goes on the wire, CR LF included.
std::string EncodeResponse(uint8_t deviceId, uint8_t command, uint8_t status,
                           const std::vector<uint8_t>& data);

// A request frame taken apart. `wellFormed` is false for anything a device cannot trust enough to
// answer: wrong start or end character, a non-hex digit, a wrong check byte or a wrong sum.
// `lengthMatches` is false when the length field disagrees with the data actually carried.
struct ParsedRequest {
  bool wellFormed = false;
  bool lengthMatches = false;
  uint8_t deviceId = 0;
  uint8_t command = 0;
  uint16_t lengthField = 0;
  std::vector<uint8_t> data;
};

// `line` is the text from ":" on; a trailing CR and LF are ignored.
ParsedRequest ParseRequest(const std::string& line);
