#pragma once

#include <cstdint>

// Character timing of a serial line: how long characters take on the wire and how many are
// complete after a given time. Both count from the start of a run of characters each time
// rather than adding up a rounded time per character, so no rounding accumulates and a paced
// line keeps its bit rate over any length. `charBits` counts every bit of a character on the
// wire (start, data, parity and stop bits); a bit rate of 0 stands for a line without pacing.

// The time `chars` characters take, in nanoseconds, rounded up: a character counted complete by
// CharsDone at that time really is. 0 at a bit rate of 0.
uint64_t WireNs(uint64_t chars, int charBits, uint32_t baud);

// How many characters are completely on the wire `elapsedNs` after the first one started.
// 0 without a character size.
uint64_t CharsDone(uint64_t elapsedNs, int charBits, uint32_t baud);
