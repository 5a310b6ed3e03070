/*
 * Keeps counts, not the characters themselves: Arrive fills a packet and moves it to ready_ when
 * full, Release empties what is due, and DueNs only looks.
 */
#include "sim/adapter_hold.h"

#include <algorithm>

// A packet size of 0 is raised to 1; otherwise Arrive would take nothing per round and never
// finish.
AdapterHold::AdapterHold(uint32_t latencyMs, std::size_t packetBytes)
    : latencyNs_(static_cast<uint64_t>(latencyMs) * 1000000),
      packetBytes_(std::max<std::size_t>(packetBytes, 1)) {}

void AdapterHold::Arrive(std::size_t count, uint64_t nowNs) {
  while (count > 0) {
    // The timer starts with the first character of a packet.
    if (filling_ == 0) fillingSinceNs_ = nowNs;
    // With 62-byte packets, 100 characters arriving at an empty buffer make 62 ready and leave 38
    // filling.
    const std::size_t taken = std::min(count, packetBytes_ - filling_);
    filling_ += taken;
    count -= taken;
    if (filling_ == packetBytes_) {
      if (ready_ == 0) readySinceNs_ = nowNs;
      ready_ += filling_;
      filling_ = 0;
    }
  }
}

std::size_t AdapterHold::Release(uint64_t nowNs) {
  std::size_t out = ready_;
  ready_ = 0;
  if (filling_ > 0 && nowNs >= fillingSinceNs_ + latencyNs_) {
    out += filling_;
    filling_ = 0;
  }
  return out;
}

uint64_t AdapterHold::DueNs() const {
  if (ready_ > 0) return readySinceNs_;
  if (filling_ > 0) return fillingSinceNs_ + latencyNs_;
  return 0;
}
