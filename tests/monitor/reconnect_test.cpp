// A run whose port is lost and comes back, on virtual time: the wait for the port, the repeated
// preparation, the cycle the loss cut off, and the ends of the wait.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

class ReconnectRun : public RunFixture {
 protected:
  ReconnectRun() {
    settings.name = "COM3";
    settings.nextWait = 0;
    debug.reconnect = 10;
    seq.reopenPort = [this]() -> std::optional<std::string> {
      ++looks;
      if (loop.NowMs() < backAtMs || !link.Open(backAs, LineOf(settings), Notify())) {
        return std::nullopt;
      }
      return backAs;
    };
  }

  LinkNotify Notify() {
    return [this](LinkNotification n) { seq.OnResponse(n); };
  }
  // The adapter is unplugged: the link says so once, as its read thread does.
  void Unplug() { seq.OnResponse(LinkNotification{kPortLostIndex, {}, "Input/output error"}); }
  // Runs until the cycle after `cycles` done has had its inventory answered.
  void RunIntoCycle(int cycles) {
    loop.RunUntil(
        [&] { return seq.Store().CyclesDone() == cycles && seq.Step() == kStepInventory + 1; },
        600000000);
    ASSERT_EQ(seq.Step(), kStepInventory + 1);
  }

  uint64_t backAtMs = 0;
  std::string backAs = "COM4";
  int looks = 0;
};

// The port comes back under another name after 3 s: the preparation is sent again and the run
// goes on to its end. The cycle cut off is not counted anywhere: the counts, the statistics and
// the causes are those of the cycles done.
TEST_F(ReconnectRun, GoesOnUnderTheReturnedNameAndCountsOnlyWholeCycles) {
  settings.write.enable = 1;
  settings.read.enable = 1;
  seq.SetCountText("5");
  seq.OnButton(ctl::kStart);
  RunIntoCycle(2);
  EXPECT_EQ(seq.Store().Executions(kInventory), 3);  // the third cycle's inventory is counted
  backAtMs = loop.NowMs() + 3000;
  Unplug();
  EXPECT_TRUE(seq.WaitingForPort());
  EXPECT_FALSE(link.IsOpen());  // the dead port is let go of at once
  EXPECT_TRUE(view.Get(ctl::kReportNotice).visible);
  const std::size_t sentBefore = link.sentFrames.size();
  RunOn();

  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(view.Get(ctl::kReportNotice).visible);
  EXPECT_EQ(link.openedPorts.back(), "COM4");
  EXPECT_EQ(seq.PortName(), "COM4");
  EXPECT_GE(looks, 6);  // every 500 ms for 3 s
  // The preparation again, then the next cycle.
  const std::vector<int> sent = Sent();
  const std::vector<int> after(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end());
  ASSERT_GE(after.size(), 6u);
  EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 6),
            (std::vector<int>{0xFF, 0x04, 0x05, 0x00, 0x01, 0x20}));

  const MeasurementStore& store = seq.Store();
  EXPECT_EQ(store.Records().size(), 5u);
  for (int k = 0; k < kCommandCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(store.Executions(k), 5);
    EXPECT_EQ(store.Successes(k), 5);
    EXPECT_EQ(store.TimeStats(k).count, 5);
    EXPECT_EQ(store.TimeHistogram(k).Count(), 5u);
    EXPECT_EQ(store.RoundTrip(k).stats.count, 5);
  }
  EXPECT_EQ(store.Texts(kInventory).counts, "5/5");

  ASSERT_EQ(seq.Gaps().size(), 1u);
  const PortGap& gap = seq.Gaps()[0];
  EXPECT_EQ(gap.lostPort, "COM3");
  EXPECT_EQ(gap.returnedPort, "COM4");
  EXPECT_EQ(gap.reason, "Input/output error");
  EXPECT_EQ(gap.cyclesDone, 2);
  EXPECT_GT(gap.endWallMs, 0);
}

// How a wait ends without the port: the time runs out (the run ends as without reconnection,
// after the whole wait), or no wait at all with RECONNECT 0 or nothing to reopen with.
TEST_F(ReconnectRun, WithoutThePortTheRunEndsAsACommunicationFailure) {
  struct Case {
    int reconnect;
    bool reopen;
    uint32_t endsAfterMs;  // at least
  } cases[] = {{10, true, 10000}, {0, true, 0}, {10, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reconnect);
    debug.reconnect = c.reconnect;
    if (!c.reopen) seq.reopenPort = nullptr;
    host.messages.clear();
    looks = 0;
    backAtMs = UINT64_MAX;
    if (!link.IsOpen()) link.Open("COM3", LineOf(settings), Notify());
    seq.SetCountText("100");
    seq.OnButton(ctl::kStart);
    RunIntoCycle(1);
    const uint64_t lostAt = loop.NowMs();
    Unplug();
    RunOn();
    EXPECT_EQ(seq.RunState(), RunStateValue::kIdle);
    EXPECT_GE(loop.NowMs() - lostAt, c.endsAfterMs);
    EXPECT_LT(loop.NowMs() - lostAt, c.endsAfterMs + 1000);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "COM3" + LoadText(str::kPortLost) + "\nInput/output error");
    EXPECT_EQ(seq.Store().Records().size(), 1u);
    EXPECT_FALSE(host.TimerRunning(kReconnectTimer));
    EXPECT_FALSE(seq.WaitingForPort());
    EXPECT_EQ(seq.Gaps().size(), c.reconnect > 0 && c.reopen ? 1u : 0u);
    if (!seq.Gaps().empty()) {
      EXPECT_FALSE(seq.Gaps()[0].Returned());
    }
  }
}

// The stop button while the port is awaited halts the run at once (no answer would end the
// cycle); the resume looks for the port, prepares the device again and goes on.
TEST_F(ReconnectRun, StopInTheWaitPausesAndTheResumeLooksForThePort) {
  seq.SetCountText("3");
  seq.OnButton(ctl::kStart);
  RunIntoCycle(1);
  backAtMs = UINT64_MAX;
  Unplug();
  loop.RunFor(1200000);
  seq.OnButton(ctl::kStop);
  EXPECT_EQ(seq.RunState(), RunStateValue::kPaused);
  EXPECT_FALSE(seq.WaitingForPort());
  EXPECT_FALSE(host.TimerRunning(kReconnectTimer));
  EXPECT_EQ(seq.Store().Executions(kInventory), 1);
  ASSERT_EQ(seq.Gaps().size(), 1u);
  EXPECT_FALSE(seq.Gaps()[0].Returned());

  backAtMs = 0;
  backAs = "COM3";
  seq.OnButton(ctl::kStart);
  EXPECT_TRUE(link.IsOpen());  // found at once
  RunOn();
  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_EQ(seq.Store().Records().size(), 3u);
  EXPECT_EQ(SentOf(0xFF), 2);
  ASSERT_EQ(seq.Gaps().size(), 2u);
  EXPECT_EQ(seq.Gaps()[1].returnedPort, "COM3");
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
