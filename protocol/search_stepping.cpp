/*
 * Steps a search position like an odometer that counts downwards in baud and data bits, and
 * derives line settings and a probe wait from it.
 */
#include "protocol/search_stepping.h"

#include "protocol/commands.h"
#include "protocol/line_lists.h"

bool AdvanceSearchPosition(SearchPosition& pos, bool lowBaud) {
  if (++pos.stopBits >= kStopBitsCount) {
    pos.stopBits = 0;
    ++pos.parity;
  }
  if (pos.parity >= kParityCount) {
    pos.parity = 0;
    --pos.dataBits;
  }
  // At baud position 4 with 7 bits, even, two stop bits, the carries run through to baud 3, below
  // the normal limit.
  if (pos.dataBits < 0) {
    pos.dataBits = kDataBitsCount - 1;
    --pos.baud;
  }
  return pos.baud >= SearchLowerLimit(lowBaud);
}

LineSettings SearchLineSettings(const SearchPosition& pos) {
  return LineSettingsAt(pos.baud, pos.dataBits, pos.parity, pos.stopBits);
}

uint32_t ProbeWaitMs(int baudPosition) { return ResponseAllowanceAtPosition(baudPosition) / 2; }
