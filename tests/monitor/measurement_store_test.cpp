#include "monitor/engine/measurement_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/recording_view.h"
#include "monitor/engine/control_ids.h"
#include "protocol/commands.h"

namespace {

TEST(NumberFormat, TimesByMagnitude) {
  struct Case {
    uint16_t units;
    const char* text;
  } cases[] = {{0, "0.000"},     {1, "0.244"},    {41, "10.01"},   {410, "100.1"},
               {4096, "1000.0"}, {40955, "9998"}, {40961, "9999"}, {65535, "9999"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTime(ProcessingTimeMs(c.units)), c.text) << c.units;
  }
}

TEST(NumberFormat, ElapsedTime) {
  EXPECT_EQ(FormatElapsed(0), "00:00:00.000");
  // 3600000 + 120000 + 3000 + 4 ms. The 100 hours below show that the hour field widens past two
  // digits instead of wrapping.
  EXPECT_EQ(FormatElapsed(3723004), "01:02:03.004");
  EXPECT_EQ(FormatElapsed(360000000), "100:00:00.000");
}

// The running deviation against the two-pass population deviation of the same samples.
TEST(RunningStats, DeviationMatchesTwoPass) {
  std::mt19937 rng(7);
  // The 1e6 series is the hard one: its squares lie near 1e12, where a double resolves about 1e-4,
  // as much as the variance itself, so a deviation taken from a plain sum of squares would lose
  // its digits.
  struct Series {
    double offset, spread;
    int count;
  } series[] = {{5, 0.5, 100000}, {1e6, 0.01, 20000}, {170, 12, 1000}, {3, 0, 500}};
  for (const Series& s : series) {
    std::normal_distribution<double> dist(s.offset, s.spread);
    std::vector<double> samples;
    RunningStats stats;
    for (int i = 0; i < s.count; ++i) {
      samples.push_back(s.spread == 0 ? s.offset : dist(rng));
      stats.Add(samples.back());
    }
    double sum = 0;
    for (double x : samples) sum += x;
    const double mean = sum / samples.size();
    double squares = 0;
    for (double x : samples) squares += (x - mean) * (x - mean);
    const double twoPass = std::sqrt(squares / samples.size());
    EXPECT_DOUBLE_EQ(stats.Average(), mean);
    // A constant series must give exactly 0; the relative error below would divide by zero.
    if (twoPass == 0) {
      EXPECT_EQ(stats.Deviation(), 0);
    } else {
      EXPECT_LE(std::abs(stats.Deviation() - twoPass) / twoPass, 1e-9) << s.offset;
    }
  }
}

class StoreTest : public ::testing::Test {
 protected:
  // Declared before the store, which is built from it: members are initialised in declaration
  // order.
  RecordingView view;
  MeasurementStore store{view};
};

TEST_F(StoreTest, OnlySuccessfulSamplesEnterTheStatistics) {
  store.SetResult(kWrite, CmdResult::kOk);
  store.RecordTime(kWrite, 41);  // 10.00974 ms
  EXPECT_EQ(view.Text(ctl::kTime[kWrite]), "10.01");
  EXPECT_EQ(view.Get(ctl::kTime[kWrite]).backColor, 0x40D340u);
  EXPECT_EQ(view.Text(ctl::kTimeAverage[kWrite]), "10.01");
  EXPECT_EQ(view.Text(ctl::kTimeDeviation[kWrite]), "0.000");
  EXPECT_EQ(view.Text(ctl::kTimeDeviation3[kWrite]), "0.000");
  store.RecordRssi(kWrite, 170, 0, 160, 165);
  EXPECT_EQ(view.Text(ctl::kRssiAverage[kWrite]), "170.00");
  EXPECT_EQ(view.Text(ctl::kRssiDeviation[kWrite]), "0.00");
  store.StoreRecord();

  // The failed write still shows its values and enters the record, but the averages and the count
  // stay at the first sample.
  store.SetResult(kWrite, CmdResult::kNg);
  store.RecordTime(kWrite, 4096);
  store.RecordRssi(kWrite, 20, 1, 2, 3);
  EXPECT_EQ(view.Text(ctl::kTime[kWrite]), "1000.0");
  EXPECT_EQ(view.Get(ctl::kTime[kWrite]).backColor, 0x0000FFu);
  EXPECT_EQ(view.Text(ctl::kRssi[kWrite]), "20");
  EXPECT_EQ(view.Text(ctl::kTimeAverage[kWrite]), "10.01");
  EXPECT_EQ(view.Text(ctl::kRssiAverage[kWrite]), "170.00");
  EXPECT_EQ(store.TimeStats(kWrite).count, 1);
  store.StoreRecord();

  ASSERT_EQ(store.Records().size(), 2u);
  const CycleRecord& ng = store.Records()[1];
  std::vector<std::string> fields;
  for (int i = 0; i < CycleRecord::kFieldCount; ++i) fields.push_back(ng.Field(i));
  // Field 0 is the UID, then come six fields for each of three commands. Only the write ran, so
  // just 7 to 12 are filled. Input index 1 reads IN2, as the text counts from one.
  EXPECT_EQ(fields, (std::vector<std::string>{"", "", "", "", "", "", "", "NG", "1000.0", "20",
                                              "IN2", "2", "3", "", "", "", "", "", ""}));
  EXPECT_EQ(store.Records()[0].Field(10), "IN1");
}

TEST_F(StoreTest, ResultColours) {
  struct Case {
    CmdResult result;
    uint32_t color;
  } cases[] = {{CmdResult::kOk, 0x40D340},
               {CmdResult::kNgVerify, 0xFF00FF},
               {CmdResult::kNgSize, 0x0066FF},
               {CmdResult::kNg, 0x0000FF}};
  for (const Case& c : cases) {
    store.SetResult(kRead, c.result);
    store.RecordRssi(kRead, 1, 0, 0, 0);
    EXPECT_EQ(view.Get(ctl::kRssi[kRead]).backColor, c.color);
  }
}

TEST_F(StoreTest, CountsAndRatio) {
  store.ShowCounts(kInventory);
  EXPECT_EQ(view.Text(ctl::kCounts[kInventory]), "0/0");
  // Without executions there is nothing to divide by, so the ratio is blank, not 0.
  EXPECT_EQ(view.Text(ctl::kRatio[kInventory]), "");
  store.CountExecution(kInventory, true);
  store.CountExecution(kInventory, false);
  store.CountExecution(kInventory, false);
  store.ShowCounts(kInventory);
  EXPECT_EQ(view.Text(ctl::kCounts[kInventory]), "1/3");
  // The percent sign is the full-width character; an ASCII one would not match.
  EXPECT_EQ(view.Text(ctl::kRatio[kInventory]), "33％");
  // 29 of 100 is 29 percent, although 29.0 / 100 * 100 falls just below 29 in double precision.
  for (int i = 0; i < 100; ++i) store.CountExecution(kRead, i < 29);
  store.ShowCounts(kRead);
  EXPECT_EQ(view.Text(ctl::kRatio[kRead]), "29％");
  EXPECT_EQ(store.Texts(kRead).counts, "29/100");
}

// The report's rating line: the numbers the counts displays show, empty before any execution.
TEST_F(StoreTest, RatingFieldsAreTheCountedNumbers) {
  using Fields = std::array<std::string, 3>;
  EXPECT_EQ(store.RatingFields(kWrite), Fields{});
  for (int i = 0; i < 10; ++i) store.CountExecution(kWrite, i < 7);
  EXPECT_EQ(store.RatingFields(kWrite), (Fields{"7", "10", "70"}));
  for (int i = 0; i < 100; ++i) store.CountExecution(kRead, i < 29);
  EXPECT_EQ(store.RatingFields(kRead), (Fields{"29", "100", "29"}));
  store.CountExecution(kInventory, false);
  EXPECT_EQ(store.RatingFields(kInventory), (Fields{"0", "1", "0"}));
}

TEST_F(StoreTest, UidShownOnlyWhenItChanges) {
  const std::array<uint8_t, 8> uid = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE0};
  store.SetUid(uid);
  store.StoreRecord();
  store.SetUid(uid);
  // The bytes are held lowest first, so the text begins with the last one, E0.
  EXPECT_EQ(view.Text(ctl::kUid), "E007060504030201");
  EXPECT_EQ(view.Get(ctl::kUid).textChanges, 1);
  EXPECT_EQ(store.Records()[0].Field(0), "E007060504030201");
}

TEST_F(StoreTest, ResetEmptiesTheRun) {
  store.SetResult(kInventory, CmdResult::kOk);
  store.RecordTime(kInventory, 100);
  store.RecordRssi(kInventory, 100, 0, 0, 0);
  store.CountExecution(kInventory, true);
  store.ShowCounts(kInventory);
  store.StoreRecord();
  store.CountCycle();
  store.ShowElapsed(1234);
  view.SetText(ctl::kRxInput, "RX1");
  // Not a result of the run, so the reset must leave it standing.
  view.SetText(ctl::kDeviceId, "5");

  store.ResetRun();
  EXPECT_TRUE(store.Records().empty());
  EXPECT_EQ(store.CyclesDone(), 0);
  EXPECT_EQ(store.Executions(kInventory), 0);
  EXPECT_EQ(store.TimeStats(kInventory).count, 0);
  EXPECT_EQ(store.Texts(kInventory).timeAverage, "");
  EXPECT_EQ(view.Text(ctl::kElapsed), "00:00:00.000");
  for (int id : {ctl::kUid, ctl::kRxInput, ctl::kTime[0], ctl::kTimeAverage[0], ctl::kRssi[0],
                 ctl::kRssiAverage[0], ctl::kCounts[0], ctl::kRatio[0]}) {
    EXPECT_EQ(view.Text(id), "") << id;
  }
  EXPECT_EQ(view.Get(ctl::kTime[0]).backColor, kNeutralColor);
  EXPECT_EQ(view.Get(ctl::kRssi[0]).backColor, kNeutralColor);
  EXPECT_EQ(view.Text(ctl::kDeviceId), "5");
}

// A run several blocks long: every record comes back in order, by index and in a pass, while at
// most one block stays in memory; a reset starts again from nothing.
TEST(RecordLogTest, LongRunKeepsEveryRecordInOrderWithOneBlockInMemory) {
  // Spreads n over the first four UID bytes, low byte first, so that number() below can rebuild it
  // from a stored record.
  auto make = [](uint32_t n) {
    CycleRecord r;
    r.hasUid = true;
    for (int b = 0; b < 4; ++b) r.uid[b] = static_cast<uint8_t>(n >> (8 * b));
    r.cmd[kRead].result = n % 3 == 0 ? CmdResult::kNgVerify : CmdResult::kOk;
    r.cmd[kRead].hasTime = true;
    r.cmd[kRead].timeUnits = static_cast<uint16_t>(n);
    return r;
  };
  auto number = [](const CycleRecord& r) {
    return uint32_t(r.uid[0]) | uint32_t(r.uid[1]) << 8 | uint32_t(r.uid[2]) << 16 |
           uint32_t(r.uid[3]) << 24;
  };
  RecordLog log;
  for (int round = 0; round < 2; ++round) {
    // Two and a half blocks, and one record more in the second round, so a size left over from the
    // first would show.
    const uint32_t count = 2 * RecordLog::kBlock + RecordLog::kBlock / 2 + round;
    for (uint32_t n = 0; n < count; ++n) log.Append(make(n));
    EXPECT_LT(log.InMemory(), RecordLog::kBlock);
    ASSERT_EQ(log.size(), count);
    // Both sides of the first block border, the start of the unfinished third block, and the two
    // ends of the log.
    for (uint32_t i : {0u, uint32_t(RecordLog::kBlock - 1), uint32_t(RecordLog::kBlock),
                       uint32_t(2 * RecordLog::kBlock), count - 1}) {
      EXPECT_EQ(number(log[i]), i);
      EXPECT_EQ(log[i].Field(13), i % 3 == 0 ? "NG(VERIFY)" : "OK");
    }
    uint32_t expected = 0;
    bool inOrder = true;
    EXPECT_TRUE(log.ForEach([&](const CycleRecord& r) {
      // The time holds only the low 16 bits of n, so the expected number is cut the same way.
      inOrder = inOrder && number(r) == expected && r.cmd[kRead].timeUnits == uint16_t(expected);
      ++expected;
    }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, count);
    log.Clear();
    EXPECT_TRUE(log.empty());
  }
}

}  // namespace
