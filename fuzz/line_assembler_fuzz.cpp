// The line assembler fed arbitrary byte streams in arbitrary port events with arbitrary pauses,
// checked against a plain model of the same rules:
// - bytes before "[" are dropped, "[" starts a line, CR is dropped, LF ends the line;
// - a partial line is dropped when the next event comes at least the pause after the last one;
// - a line that would grow past the bound is dropped without being reported;
// - valid lines alternate between buffers 0 and 1 and carry their decoded bytes.
//
// Input: one byte chooses the pause (300 or 1000 ms) and the bound for long lines is the real
// one; then events of (gap in ms, byte count, bytes). Some events splice in a valid response so
// that the valid path is reached often.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "link/device_frame.h"
#include "link/line_assembler.h"
#include "sim/response_frame.h"

namespace {
// The partial-line pauses of the two programs.
constexpr uint32_t kMonitorPauseMs = 1000;
constexpr uint32_t kSetupPauseMs = 300;
}  // namespace

namespace {

struct Model {
  uint32_t pauseMs = 0;
  bool inLine = false;
  std::string line;
  uint32_t lastMs = 0;
  std::vector<std::string> lines;  // completed lines in order

  void Feed(const std::string& bytes, uint32_t nowMs) {
    if (inLine) {
      if (static_cast<uint32_t>(nowMs - lastMs) >= pauseMs) {
        inLine = false;
        line.clear();
      } else {
        lastMs = nowMs;
      }
    }
    if (bytes.empty()) return;
    for (char c : bytes) {
      if (inLine && c != '\r' && c != '\n' && line.size() >= kMaxLineLength) {
        inLine = false;
        line.clear();
      }
      if (!inLine) {
        if (c == '[') {
          inLine = true;
          line = "[";
        }
        continue;
      }
      if (c == '\r') continue;
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
        inLine = false;
        continue;
      }
      line.push_back(c);
    }
    lastMs = nowMs;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint32_t pause = in.Flag() ? kMonitorPauseMs : kSetupPauseMs;
  LineAssembler assembler(pause);
  Model model;
  model.pauseMs = pause;
  // Starting anywhere on the 32-bit clock, the wrap included.
  uint32_t now = static_cast<uint32_t>(in.U16()) << 16;

  std::vector<AssembledLine> got;
  const LineAssembler::Emit emit = [&got](const AssembledLine& line) { got.push_back(line); };

  while (!in.Empty()) {
    const uint8_t kind = in.Byte();
    // Gaps mostly short, sometimes around the pause, sometimes long.
    uint32_t gap = in.Byte();
    if (kind & 0x10) gap = pause - 2 + (gap % 4);
    if (kind & 0x20) gap *= 97;
    now += gap;

    std::string bytes;
    if ((kind & 0x0F) == 0) {
      // A valid response, possibly cut or preceded by noise of the rest of the event.
      const std::vector<uint8_t> payload = in.Bytes(in.Below(40));
      bytes = EncodeResponse(in.Byte(), in.Byte(), in.Byte(), payload);
      if (in.Flag()) bytes.resize(in.Below(static_cast<unsigned>(bytes.size()) + 1));
    } else if ((kind & 0x0F) == 1) {
      // A very long run without a line feed, to reach the bound.
      bytes.assign(kMaxLineLength / 2 + in.U16(), static_cast<char>('0' + in.Below(10)));
      if (in.Flag()) bytes[0] = '[';
    } else {
      bytes = in.Text(in.Below(64));
    }
    assembler.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, emit);
    model.Feed(bytes, now);
    FUZZ_CHECK(assembler.InLine() == model.inLine);
  }

  FUZZ_CHECK(got.size() == model.lines.size());
  int nextBuffer = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const AssembledLine& line = got[i];
    FUZZ_CHECK(line.text == model.lines[i]);
    FUZZ_CHECK(line.text.size() <= kMaxLineLength);
    FUZZ_CHECK(!line.text.empty() && line.text[0] == '[');
    FUZZ_CHECK(line.text.find_first_of("\r\n") == std::string::npos);
    const bool valid = line.text.size() >= kMinResponseLength && IsValidResponse(line.text);
    FUZZ_CHECK(line.valid == valid);
    if (valid) {
      FUZZ_CHECK(line.bufferIndex == nextBuffer);
      FUZZ_CHECK(line.bytes == DecodeResponse(line.text));
      nextBuffer ^= 1;
    } else {
      FUZZ_CHECK(line.bufferIndex == kBadLineIndex);
      FUZZ_CHECK(line.bytes.empty());
    }
  }
  return 0;
}
