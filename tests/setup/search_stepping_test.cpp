/*
 * Checks the order in which a line search tries its settings, where it ends and how long each
 * probe waits. A SearchPosition holds list positions for baud, data bits, parity and stop bits;
 * Walk collects them by advancing from kSearchStart until no step is left.
 */
#include "protocol/search_stepping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every position a search probes, in order, starting from the first.
std::vector<SearchPosition> Walk(bool lowBaud) {
  std::vector<SearchPosition> out{kSearchStart};
  SearchPosition p = kSearchStart;
  while (AdvanceSearchPosition(p, lowBaud)) out.push_back(p);
  return out;
}

TEST(SearchStepping, TwelveCombinationsPerRateStopBitsFastest) {
  // Two data sizes, three parities and two stop bit counts make twelve; the thirteenth entry shows
  // the rate dropping from 9 to 8.
  const auto walk = Walk(false);
  const SearchPosition expected[] = {
      {9, 1, 0, 0}, {9, 1, 0, 1}, {9, 1, 1, 0}, {9, 1, 1, 1}, {9, 1, 2, 0},
      {9, 1, 2, 1}, {9, 0, 0, 0}, {9, 0, 0, 1}, {9, 0, 1, 0}, {9, 0, 1, 1},
      {9, 0, 2, 0}, {9, 0, 2, 1}, {8, 1, 0, 0},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(walk[i], expected[i]) << i;
}

TEST(SearchStepping, LimitsAndTheProbeThatFinds9600) {
  const auto walk = Walk(false);
  ASSERT_EQ(walk.size(), 72u);
  EXPECT_EQ(SearchProbeCount(false), 72);
  // Rates 9 down to 4 give 6 x 12 = 72 probes; low rates extend that to 0, so 10 x 12 = 120.
  ASSERT_EQ(Walk(true).size(), 120u);
  EXPECT_EQ(SearchProbeCount(true), 120);
  // 9,600 8N1 is the 61st probe: the twelve combinations of the five faster rates come first.
  EXPECT_EQ(walk[60], (SearchPosition{4, 1, 0, 0}));
  EXPECT_EQ(walk.back(), (SearchPosition{4, 0, 2, 1}));
  EXPECT_EQ(Walk(true).back(), (SearchPosition{0, 0, 2, 1}));

  const LineSettings line = SearchLineSettings({4, 0, 2, 1});
  EXPECT_EQ(line.baud, 9600u);
  EXPECT_EQ(line.dataBits, 7);
  EXPECT_EQ(line.parity, 2);
  EXPECT_EQ(line.stopBits, 2);
}

TEST(SearchStepping, ProbeWaitIsHalfTheAllowance) {
  const uint32_t expected[10] = {1715, 875, 535, 275, 115, 105, 65, 65, 65, 65};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ProbeWaitMs(i), expected[i]) << i;
}

}  // namespace
