#include "link/line_assembler.h"

#include "link/device_frame.h"

LineAssembler::LineAssembler(uint32_t partialLinePauseMs) : pauseMs_(partialLinePauseMs) {
  line_.reserve(1024);
}

void LineAssembler::Reset() {
  DiscardLine();
  nextBuffer_ = 0;
  lastActivityMs_ = 0;
}

void LineAssembler::DiscardLine() {
  line_.clear();
  inLine_ = false;
}

void LineAssembler::Feed(const uint8_t* data, std::size_t count, uint32_t nowMs, const Emit& emit) {
  if (inLine_) {
    // Unsigned difference: correct across the wrap of the 32-bit clock.
    if (static_cast<uint32_t>(nowMs - lastActivityMs_) >= pauseMs_) {
      DiscardLine();
    } else {
      lastActivityMs_ = nowMs;
    }
  }
  if (count == 0) return;

  for (std::size_t i = 0; i < count; ++i) {
    const char c = static_cast<char>(data[i]);
    if (inLine_ && c != '\r' && c != '\n' && line_.size() >= kMaxLineLength) {
      // No room for this byte: give the line up rather than write past the bound, and look
      // for the next "[" (this byte may be one).
      DiscardLine();
    }
    if (!inLine_) {
      if (c == '[') {
        inLine_ = true;
        line_.push_back(c);
      }
      continue;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      EndLine(emit);
      continue;
    }
    line_.push_back(c);
  }
  lastActivityMs_ = nowMs;
}

void LineAssembler::EndLine(const Emit& emit) {
  AssembledLine out;
  out.text.swap(line_);
  out.valid = out.text.size() >= kMinResponseLength && IsValidResponse(out.text);
  if (out.valid) {
    out.bytes = DecodeResponse(out.text);
    out.bufferIndex = nextBuffer_;
    nextBuffer_ ^= 1;
  }
  DiscardLine();
  if (emit) emit(out);
}
