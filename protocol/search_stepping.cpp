#include "protocol/search_stepping.h"

#include "link/port_discovery.h"
#include "protocol/commands.h"

bool AdvanceSearchPosition(SearchPosition& pos, bool lowBaud) {
  if (++pos.stopBits >= kStopBitsCount) {
    pos.stopBits = 0;
    ++pos.parity;
  }
  if (pos.parity >= kParityCount) {
    pos.parity = 0;
    --pos.dataBits;
  }
  if (pos.dataBits < 0) {
    pos.dataBits = kDataBitsCount - 1;
    --pos.baud;
  }
  return pos.baud >= SearchLowerLimit(lowBaud);
}

LineSettings SearchLineSettings(const SearchPosition& pos) {
  LineSettings line;
  line.baud = BaudAt(pos.baud);
  line.dataBits = DataBitsAt(pos.dataBits);
  line.parity = ParityAt(pos.parity);
  line.stopBits = StopBitsAt(pos.stopBits);
  return line;
}

uint32_t ProbeWaitMs(int baudPosition) { return ResponseAllowanceAtPosition(baudPosition) / 2; }
