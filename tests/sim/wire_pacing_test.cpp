#include "sim/wire_pacing.h"

#include <gtest/gtest.h>

namespace {

struct Line {
  uint32_t baud;
  int charBits;
};

// The character count and the time must agree both ways at every length: a line paced from
// rounded per-character times would drift (230,400 bit/s in whole microseconds runs 1 % fast).
TEST(WirePacing, CharactersAndTimeAgreeAtEveryLength) {
  const Line lines[] = {{230400, 10}, {115200, 10}, {38400, 11}, {9600, 12}, {1200, 10}};
  const uint64_t counts[] = {1, 2, 3, 41, 1000, 1000003, 50000000};
  for (const Line& l : lines) {
    for (const uint64_t n : counts) {
      const uint64_t ns = WireNs(n, l.charBits, l.baud);
      EXPECT_EQ(CharsDone(ns, l.charBits, l.baud), n) << l.baud << " bit/s, " << n;
      EXPECT_EQ(CharsDone(ns - 1, l.charBits, l.baud), n - 1) << l.baud << " bit/s, " << n;
    }
  }
}

TEST(WirePacing, LongRunsKeepTheBitRate) {
  // 10,000,000 bits at 230,400 bit/s: 43.402777... s, rounded up to the nanosecond.
  EXPECT_EQ(WireNs(1000000, 10, 230400), 43402777778u);
  EXPECT_EQ(CharsDone(43402777777u, 10, 230400), 999999u);
  EXPECT_EQ(WireNs(1, 11, 9600), 1145834u);
}

TEST(WirePacing, NoBitRateOrCharacterSizeMeansNoPacing) {
  EXPECT_EQ(WireNs(100, 10, 0), 0u);
  EXPECT_EQ(WireNs(100, 0, 9600), 0u);
  EXPECT_EQ(CharsDone(1000000000u, 0, 9600), 0u);
}

}  // namespace
