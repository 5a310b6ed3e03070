#pragma once

#include <cstddef>
#include <cstdint>

// The receive side of a USB-serial adapter, between the line and the host. Characters that come
// in from the line wait in the adapter's buffer; the adapter hands them to the host in one USB
// packet when its latency timer has run out (counted from the first character of the packet) or
// when the packet is full, whichever comes first. A short answer therefore reaches the host up
// to the latency timer late (16 ms on common adapters); a long one goes out packet by packet as
// it arrives, its tail again up to the timer late. Pure: the caller supplies the times.
class AdapterHold {
 public:
  // The data bytes of a full-speed USB packet of the common adapters (64 less two status bytes).
  static constexpr std::size_t kPacketBytes = 62;

  explicit AdapterHold(uint32_t latencyMs, std::size_t packetBytes = kPacketBytes);

  // `count` characters are complete on the line at `nowNs`.
  void Arrive(std::size_t count, uint64_t nowNs);
  // How many characters the adapter has handed to the host by `nowNs`, counted once.
  std::size_t Release(uint64_t nowNs);
  // When the held characters go out unless more arrive: `nowNs` of the last arrival when a full
  // packet is waiting, 0 when nothing is held.
  uint64_t DueNs() const;
  // Characters held, not yet released.
  std::size_t Held() const { return ready_ + filling_; }

 private:
  uint64_t latencyNs_;
  std::size_t packetBytes_;
  std::size_t ready_ = 0;  // full packets, due at once
  uint64_t readySinceNs_ = 0;
  std::size_t filling_ = 0;  // the packet being filled
  uint64_t fillingSinceNs_ = 0;
};
