#pragma once

#include <cstdint>

#include "link/line_settings.h"

// The auto-search of both programs walks the line-setting combinations from the fastest bit rate
// down, probing each with the ID query to the broadcast ID: per bit rate 8 data bits then 7, and
// within those (one stop bit, no parity), (two, none), (one, odd), (two, odd), (one, even),
// (two, even). This is that walk, shared by the parameter dialog and the setting program.

// List positions (the line-settings lists): baud 0-9 (600 ... 230,400), data bits 0-1 (7, 8),
// parity 0-2 (none, odd, even), stop bits 0-1 (one, two).
struct SearchPosition {
  int baud = 9;
  int dataBits = 1;
  int parity = 0;
  int stopBits = 0;

  friend bool operator==(const SearchPosition&, const SearchPosition&) = default;
};

// Where every search starts: 230,400 bit/s, 8 data bits, no parity, one stop bit.
inline constexpr SearchPosition kSearchStart{};

// Lowest baud position the search tries: 4 (9,600) normally, 0 (600) with the low-baud option.
constexpr int SearchLowerLimit(bool lowBaud) { return lowBaud ? 0 : 4; }

// Number of probes of a search that finds nothing: 72, or 120 with the low-baud option.
constexpr int SearchProbeCount(bool lowBaud) { return (9 - SearchLowerLimit(lowBaud) + 1) * 12; }

// Moves to the next combination, stop bits fastest, then parity, then data bits, then baud.
// False when the baud position fell below the lower limit: the search has tried everything.
bool AdvanceSearchPosition(SearchPosition& pos, bool lowBaud);

// The serial-API values of a position (out-of-list positions take 115,200 / 8 / none / one).
LineSettings SearchLineSettings(const SearchPosition& pos);

// How long a probe waits at a baud position: half the response-time allowance, rounded down.
uint32_t ProbeWaitMs(int baudPosition);
