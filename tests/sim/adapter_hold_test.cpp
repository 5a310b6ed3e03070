#include "sim/adapter_hold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kCharNs = 86806;  // one character at 115,200 bit/s, 8N1

// A short answer waits for the whole latency timer, counted from its first character; a full
// packet goes at once.
TEST(AdapterHold, AShortAnswerWaitsForTheTimerAFullPacketDoesNot) {
  AdapterHold hold(16);
  hold.Arrive(23, 5 * kMs);
  EXPECT_EQ(hold.DueNs(), 21 * kMs);
  EXPECT_EQ(hold.Release(21 * kMs - 1), 0u);
  EXPECT_EQ(hold.Release(21 * kMs), 23u);
  EXPECT_EQ(hold.Held(), 0u);
  EXPECT_EQ(hold.DueNs(), 0u);

  hold.Arrive(AdapterHold::kPacketBytes, 30 * kMs);
  EXPECT_EQ(hold.DueNs(), 30 * kMs);
  EXPECT_EQ(hold.Release(30 * kMs), AdapterHold::kPacketBytes);
}

// A long answer on the line leaves packet by packet as each fills, its tail once the timer of
// the tail's first character ends; the next answer starts a timer of its own.
TEST(AdapterHold, ALongAnswerGoesOutPacketByPacket) {
  AdapterHold hold(16);
  std::vector<std::size_t> released;
  uint64_t now = 0;
  for (int i = 0; i < 150; ++i) {
    now = static_cast<uint64_t>(i) * kCharNs;
    hold.Arrive(1, now);
    if (const std::size_t n = hold.Release(now)) released.push_back(n);
  }
  EXPECT_EQ(released, (std::vector<std::size_t>{62, 62}));
  EXPECT_EQ(hold.Held(), 26u);
  const uint64_t tailStart = 124 * kCharNs;
  EXPECT_EQ(hold.DueNs(), tailStart + 16 * kMs);
  EXPECT_EQ(hold.Release(tailStart + 16 * kMs), 26u);

  hold.Arrive(10, 100 * kMs);
  EXPECT_EQ(hold.DueNs(), 116 * kMs);
}

TEST(AdapterHold, ATimerOfZeroHoldsNothing) {
  AdapterHold hold(0);
  hold.Arrive(5, 7 * kMs);
  EXPECT_EQ(hold.Release(7 * kMs), 5u);
}

}  // namespace
