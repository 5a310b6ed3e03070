/*
 * Converts between character counts and nanoseconds, multiplying in 128 bits because the products
 * can pass 64 bits before the division.
 */
#include "sim/wire_pacing.h"

uint64_t WireNs(uint64_t chars, int charBits, uint32_t baud) {
  if (baud == 0 || charBits <= 0) return 0;
  const unsigned __int128 bitNs =
      static_cast<unsigned __int128>(chars) * static_cast<unsigned>(charBits) * 1000000000u;
  // Ten bits at 115200 give 86806 ns; at 86805 CharsDone would still return 0.
  return static_cast<uint64_t>((bitNs + baud - 1) / baud);
}

uint64_t CharsDone(uint64_t elapsedNs, int charBits, uint32_t baud) {
  if (charBits <= 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(elapsedNs) * baud /
                               (static_cast<uint64_t>(charBits) * 1000000000u));
}
