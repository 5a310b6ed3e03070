/*
 * Encodes a response as upper-case hex pairs, with the check bytes computed from the arguments, so
 * that tests can feed a link valid lines for any payload.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/device_frame.h"

// Builds a well-formed response line ("[" ... "]", no CR LF) the way the device writes it.
inline std::string ResponseLine(uint8_t id, uint8_t command, const std::vector<uint8_t>& payload) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex = [](std::string& out, uint8_t v) {
    out.push_back(kHex[v >> 4]);
    out.push_back(kHex[v & 0x0F]);
  };
  const uint8_t idPair[2] = {id, static_cast<uint8_t>(id ^ 0xFF)};
  const auto lengthLow = static_cast<uint8_t>(payload.size() & 0xFF);
  const auto lengthHigh = static_cast<uint8_t>(payload.size() >> 8);
  // Covers command, length and payload but not the id bytes, and goes out low byte first. Command
  // F1 with payload 00 02 01 gives F1 + 03 + 00 + 03 = F7, written as F700.
  uint16_t sum = static_cast<uint16_t>(command + lengthLow + lengthHigh);
  std::string line = "[";
  hex(line, idPair[0]);
  hex(line, idPair[1]);
  hex(line, static_cast<uint8_t>(Crc8(idPair, 2) ^ 0xFF));
  hex(line, command);
  hex(line, lengthLow);
  hex(line, lengthHigh);
  for (uint8_t b : payload) {
    hex(line, b);
    sum = static_cast<uint16_t>(sum + b);
  }
  hex(line, static_cast<uint8_t>(sum & 0xFF));
  hex(line, static_cast<uint8_t>(sum >> 8));
  line.push_back(']');
  return line;
}
