/*
 * Runs EventLoop and ConsoleHost against the real clock, with tasks and timers handled by the
 * thread that calls Run or RunUntil. A test queues its work first and lets a late task or timer
 * call Quit, since Run would otherwise not return. ConsoleHost timers tick through the same loop,
 * so they too need it running. The lambdas share plain locals without a lock, which works because
 * tasks touch them on the loop thread.
 */
#include "base/event_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

TEST(EventLoopTest, TasksPostedFromOtherThreadsRunInOrderOnTheLoopThread) {
  EventLoop loop;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::vector<int> seen;
  bool allOnLoopThread = true;
  auto poster = [&](int base) {
    for (int i = 0; i < 500; ++i) {
      // `base` and `i` are copied because the task runs after the poster has returned; the
      // captured locals outlive Run.
      loop.Post([&, base, i] {
        allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
        seen.push_back(base + i);
      });
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 1000);
  a.join();
  b.join();
  // Posted after both joins, so it queues behind all 1000 tasks; an earlier Quit could leave some
  // of them unrun.
  loop.Post([&] { loop.Quit(); });
  loop.Run();

  ASSERT_EQ(seen.size(), 1000u);
  EXPECT_TRUE(allOnLoopThread);
  // Each thread's tasks keep their order, whatever the interleaving.
  int nextA = 0, nextB = 1000;
  // Values 0 to 499 come from `a` and 1000 to 1499 from `b`: 0, 1000, 1, 1001 passes, while 1
  // before 0 fails.
  for (int v : seen) {
    if (v < 1000) {
      EXPECT_EQ(v, nextA++);
    } else {
      EXPECT_EQ(v, nextB++);
    }
  }
}

TEST(EventLoopTest, QuitFromAnotherThreadEndsRun) {
  EventLoop loop;
  // The quit may be posted before Run starts or while it waits, and Run has to end either way.
  std::thread quitter([&] { loop.Post([&] { loop.Quit(); }); });
  loop.Run();
  quitter.join();
  // Quit stays in force: a later Run returns at once.
  loop.Run();
  SUCCEED();
}

TEST(EventLoopTest, QuitBeforeRunReturnsAtOnce) {
  EventLoop loop;
  bool ran = false;
  loop.Post([&] { ran = true; });
  // Quit does not wait for the queue: the task posted before it stays unrun.
  loop.Quit();
  loop.Run();
  EXPECT_FALSE(ran);
}

TEST(EventLoopTest, TimersRunInDueOrderAndCancelledOnesNever) {
  EventLoop loop;
  std::vector<std::string> order;
  loop.StartTimer(120, [&] { order.push_back("120"); });
  loop.StartTimer(10, [&] { order.push_back("10"); });
  loop.StartTimer(60, [&] { order.push_back("60a"); });
  loop.StartTimer(60, [&] { order.push_back("60b"); });
  const EventLoop::TimerId cancelled = loop.StartTimer(30, [&] { order.push_back("30"); });
  loop.StartTimer(200, [&] { loop.Quit(); });
  // Were the cancel to fail, "30" would show up between "10" and "60a".
  loop.CancelTimer(cancelled);
  loop.CancelTimer(cancelled);  // twice is harmless
  // A timer already due still waits for what was posted before it ran. (The periods are far
  // apart so that a slow machine between two StartTimer calls cannot change their order.)
  loop.StartTimer(0, [&] { order.push_back("0"); });
  loop.Post([&] { order.push_back("posted"); });
  loop.Run();
  EXPECT_THAT(order, ElementsAre("posted", "0", "10", "60a", "60b", "120"));
}

TEST(EventLoopTest, TimersStartedInsideTasks) {
  EventLoop loop;
  int fired = 0;
  // A named std::function lets the task start itself again: runs 1 and 2 start a new timer, run 3
  // quits.
  std::function<void()> again = [&] {
    if (++fired < 3) {
      loop.StartTimer(1, again);
    } else {
      loop.Quit();
    }
  };
  loop.StartTimer(1, again);
  loop.Run();
  EXPECT_EQ(fired, 3);
}

TEST(EventLoopTest, RunUntilStopsWhenDoneOrAfterTheTimeout) {
  EventLoop loop;
  bool done = false;
  int after = 0;
  std::thread worker([&] {
    loop.Post([&] { done = true; });
    loop.Post([&] { ++after; });
  });
  // The 10000 ms is a limit for slow machines; the call returns as soon as the condition holds.
  EXPECT_TRUE(loop.RunUntil([&] { return done; }, 10000));
  worker.join();
  EXPECT_EQ(after, 0);  // checked after every task: the second one has not run yet
  // The task left over from the first call is still queued, so ending one RunUntil neither drops
  // work nor quits the loop.
  EXPECT_TRUE(loop.RunUntil([&] { return after == 1; }, 10000));

  // Nothing will make it true: the timeout ends the wait, and timers still run meanwhile.
  int ticks = 0;
  loop.StartTimer(1, [&] { ++ticks; });
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 30));
  // A loop timer fires once per StartTimer, unlike the repeating ConsoleHost timers below.
  EXPECT_EQ(ticks, 1);
  // Even with no time allowed, a condition that already holds counts as success.
  EXPECT_TRUE(loop.RunUntil([] { return true; }, 0));
}

TEST(ConsoleHostTest, WindowTimersRepeatUntilKilled) {
  EventLoop loop;
  ConsoleHost host(loop);
  std::vector<int> ticks;
  host.onTimer = [&](int id) {
    ticks.push_back(id);
    if (id == 1 && std::count(ticks.begin(), ticks.end(), 1) == 3) {
      // Killed from inside its own callback, the timer must not be set going again when the
      // callback returns.
      host.KillTimer(1);
      // Long enough for several more expiries of timer 1 had it not been killed.
      loop.StartTimer(100, [&] { loop.Quit(); });
    }
  };
  host.StartTimer(1, 10);
  loop.Run();
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 1), 3);
}

TEST(ConsoleHostTest, StartingARunningTimerRestartsIt) {
  EventLoop loop;
  ConsoleHost host(loop);
  int ticks = 0;
  host.onTimer = [&](int) {
    ++ticks;
    host.KillTimer(7);
    loop.StartTimer(100, [&] { loop.Quit(); });
  };
  host.StartTimer(7, 10);
  host.StartTimer(7, 10);  // replaces the first; a second timer would tick again after the kill
  loop.Run();
  EXPECT_EQ(ticks, 1);
}

TEST(ConsoleHostTest, ZeroPeriodDoesNotStarveTheLoop) {
  EventLoop loop;
  ConsoleHost host(loop);
  int ticks = 0;
  host.onTimer = [&](int) { ++ticks; };
  host.StartTimer(2, 0);
  bool posted = false;
  std::thread worker([&] { loop.Post([&] { posted = true; }); });
  // A zero period is due again at once, so this waits for both the posted task and two ticks:
  // neither may crowd out the other.
  EXPECT_TRUE(loop.RunUntil([&] { return posted && ticks >= 2; }, 10000));
  worker.join();
  host.KillTimer(2);
}

// The loop outlives the host here, so a timer left in it would call into a destroyed object.
TEST(ConsoleHostTest, DestroyedHostLeavesNoTimerBehind) {
  EventLoop loop;
  int ticks = 0;
  {
    ConsoleHost host(loop);
    host.onTimer = [&](int) { ++ticks; };
    host.StartTimer(1, 1);
    host.StartTimer(2, 1);
  }
  // The 1 ms timers would have been due long before this one ends the run.
  loop.StartTimer(50, [&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(ticks, 0);
}

TEST(ConsoleHostTest, SleepWaitsAndNowFollowsTheSteadyClock) {
  EventLoop loop;
  ConsoleHost host(loop);
  const uint32_t before = host.Now();
  host.Sleep(20);
  const uint32_t after = host.Now();
  // The unsigned 32-bit difference stays right when the counter wraps: from 4294967290 to 14 is
  // 20.
  EXPECT_GE(static_cast<uint32_t>(after - before), 20u);
  // Were Now ahead of SteadyMs, the difference would wrap to a huge value and fail the limit.
  EXPECT_LE(static_cast<uint32_t>(SteadyMs() - after), 60000u);
}

TEST(ConsoleHostTest, MessageBoxesGoToTheHandlerOrToStderr) {
  EventLoop loop;
  ConsoleHost host(loop);
  struct Case {
    MsgButtons buttons;
    MsgResult answer;
  };
  // Without a handler the answer depends on the buttons: OK where there is one, otherwise Cancel
  // if offered, otherwise No.
  const Case cases[] = {{MsgButtons::kOk, MsgResult::kOk},
                        {MsgButtons::kOkCancel, MsgResult::kOk},
                        {MsgButtons::kYesNo, MsgResult::kNo},
                        {MsgButtons::kYesNoCancel, MsgResult::kCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host.MessageBox("COM3がオープンできません", "Corvane R/W Monitoring Software",
                              c.buttons, MsgIcon::kWarning),
              c.answer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Corvane R/W Monitoring Software: COM3がオープンできません\n");
  }

  std::string seen;
  host.onMessage = [&](const std::string& text, const std::string& caption, MsgButtons, MsgIcon) {
    seen = caption + "|" + text;
    return MsgResult::kYes;
  };
  ::testing::internal::CaptureStderr();
  // kYes differs from the kCancel these buttons get without a handler, so the answer must come
  // from onMessage.
  EXPECT_EQ(host.MessageBox("save?", "cap", MsgButtons::kYesNoCancel, MsgIcon::kQuestion),
            MsgResult::kYes);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seen, "cap|save?");
}

}  // namespace
