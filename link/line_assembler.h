#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/link.h"

// Most characters one response line may hold (from "[" on, CR dropped). The largest response of
// the system, a read of 256 blocks of 32 bytes, has about 16,400 characters.
inline constexpr std::size_t kMaxLineLength = 65536;

// Responses shorter than this are bad lines without further checks.
inline constexpr std::size_t kMinResponseLength = 18;

// One line completed by a line feed.
struct AssembledLine {
  std::string text;                 // from "[" on, carriage returns dropped, without the line feed
  bool valid = false;               // long enough and accepted by IsValidResponse
  int bufferIndex = kBadLineIndex;  // 0/1 alternating over valid lines, kBadLineIndex otherwise
  std::vector<uint8_t> bytes;       // the decoded response R when valid, empty otherwise
};

// Cuts the byte stream of the read thread into response lines. Pure: no clock of its own, no I/O,
// no thread; the read thread hands it every port event with the time it happened.
//
// - Bytes before a "[" are dropped (noise, the echo of a ":" request); "[" starts a line.
// - Inside a line carriage returns are dropped and every other byte is kept ("[" included).
// - A line feed ends the line and it is handed to `emit`, valid or not.
// - A partly assembled line is discarded when the next event comes `partialLinePauseMs` or more
//   after the last activity: a device that stopped mid-line must not spoil the next answer.
// - A line that would grow past kMaxLineLength characters without a line feed is dropped without
//   being reported, and assembly waits for the next "[". Nothing the device sends comes near that
//   size, so such a line can only be garbage; its remaining bytes up to the next "[" are dropped
//   like noise and the owner's own time-out covers the missing answer.
class LineAssembler {
 public:
  using Emit = std::function<void(const AssembledLine&)>;

  explicit LineAssembler(uint32_t partialLinePauseMs);

  // One port event delivering `count` bytes at millisecond time `nowMs` (a 32-bit clock that may
  // wrap). Applies the pause rule first, then feeds every byte; calls `emit` for each completed
  // line, in order.
  void Feed(const uint8_t* data, std::size_t count, uint32_t nowMs, const Emit& emit);

  // Back to the state after construction: no line, the next valid line gets buffer index 0.
  void Reset();

  // Drops a partly assembled line but keeps the buffer alternation, as a link does when its read
  // thread starts again after a reopen (its receive buffers outlive the port).
  void DiscardLine();

  bool InLine() const { return inLine_; }

 private:
  void EndLine(const Emit& emit);

  uint32_t pauseMs_;
  std::string line_;
  bool inLine_ = false;
  int nextBuffer_ = 0;
  uint32_t lastActivityMs_ = 0;
};
