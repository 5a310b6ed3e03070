#pragma once

#include <cstdint>

// Line settings as the serial API takes them.
struct LineSettings {
  uint32_t baud = 115200;  // bit/s
  int dataBits = 8;        // 7 or 8
  int stopBits = 0;        // OS code: 0 = one stop bit, 2 = two stop bits
  int parity = 0;          // OS code: 0 none, 1 odd, 2 even

  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};
