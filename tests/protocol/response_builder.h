#pragma once

#include <cstdint>
#include <vector>

// The decoded byte sequence R of a response: ID, complement, check byte, command, payload length,
// status, data, 16-bit sum. The check byte is not computed: the readers never look at it.
inline std::vector<uint8_t> Answer(uint8_t id, uint8_t command, uint8_t status,
                                   const std::vector<uint8_t>& data = {}) {
  const uint16_t length = static_cast<uint16_t>(data.size() + 1);
  std::vector<uint8_t> r{
      id,      static_cast<uint8_t>(~id),           0,
      command, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8),
      status};
  uint16_t sum = static_cast<uint16_t>(command + r[4] + r[5] + status);
  for (uint8_t b : data) {
    r.push_back(b);
    sum = static_cast<uint16_t>(sum + b);
  }
  r.push_back(static_cast<uint8_t>(sum & 0xFF));
  r.push_back(static_cast<uint8_t>(sum >> 8));
  return r;
}
