// Answers nobody is waiting for, in a monitoring run on the in-process device model: an
// unsolicited answer after the real one (a flooding device), and answers that come after their
// time-out. A sound run spends such an answer, never the cycle: every cycle still has its
// inventory, and the cycles after the disturbance pass.
#include <gtest/gtest.h>

#include <ctime>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/sequencer.h"
#include "monitor/engine/startup_load.h"
#include "resources/string_tables.h"
#include "sim/device_model.h"
#include "sim/sim_link.h"

namespace {

struct StrayRun {
  explicit StrayRun(int nextWait) {
    SetStringTable(MonitorStringTable());
    settings.nextWait = nextWait;
    host.onTimer = [this](int id) { seq.OnTimer(id); };
    seq.wallClock = [] { return std::time_t{1767225600}; };
    seq.versionText = "1.27";
    link.Open("COM3", LineOf(settings), [this](LinkNotification n) { seq.OnResponse(n); });
  }
  void Start(int cycles) {
    seq.SetCountText(std::to_string(cycles));
    seq.OnButton(ctl::kStart);
  }
  void RunOn() {
    loop.RunUntil([this] { return seq.RunState() != RunStateValue::kRunning; },
                  3600ull * 1000 * 1000);
  }
  void Run(int cycles) {
    Start(cycles);
    RunOn();
  }

  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device};
  VirtualHost host{loop};
  RecordingView view;
  MonitorSettings settings;
  DebugSwitches debug;
  TestSequencer seq{host, link, view, settings, debug};
};

class StrayAnswerTest : public ::testing::TestWithParam<int> {};

TEST_P(StrayAnswerTest, AnUnsolicitedAnswerAfterEveryAnswerSpoilsNoCycle) {
  StrayRun run(GetParam());
  run.device.faults.floodPercent = 100;
  run.Run(5);
  ASSERT_EQ(run.seq.RunState(), RunStateValue::kFinished);
  const MeasurementStore& store = run.seq.Store();
  EXPECT_EQ(store.CyclesDone(), 5);
  EXPECT_EQ(store.Executions(kInventory), 5);
  EXPECT_EQ(store.Successes(kInventory), 5);
  EXPECT_EQ(store.Successes(kWrite), 5);
  EXPECT_EQ(store.Successes(kRead), 5);
}

TEST_P(StrayAnswerTest, AfterAnswersThatCameTooLateTheRunRecovers) {
  StrayRun run(GetParam());
  run.settings.write.timeout = 100;
  run.settings.read.timeout = 100;
  // Late from the first inventory on: a preparation step that times out ends the run.
  run.Start(3);
  ASSERT_TRUE(run.loop.RunUntil([&] { return run.seq.Step() == kStepInventory; }, 60000000));
  run.device.faults.latePercent = 100;
  run.device.faults.lateMs = 400;  // after every time-out of the run's queries and inventory
  run.RunOn();
  ASSERT_EQ(run.seq.RunState(), RunStateValue::kFinished);
  // The device answers in time again.
  run.device.faults.latePercent = 0;
  run.seq.OnButton(ctl::kStart);  // finished -> idle
  const int before = run.seq.Store().Successes(kInventory);
  run.Run(10);
  ASSERT_EQ(run.seq.RunState(), RunStateValue::kFinished);
  const MeasurementStore& store = run.seq.Store();
  EXPECT_EQ(store.Executions(kInventory), store.CyclesDone());
  EXPECT_GE(store.Successes(kInventory), 8) << "before: " << before;
}

INSTANTIATE_TEST_SUITE_P(NextWait, StrayAnswerTest, ::testing::Values(0, 20));

}  // namespace
