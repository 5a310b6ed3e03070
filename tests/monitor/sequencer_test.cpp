#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "monitor/settings/sendable_values.h"
#include "protocol/commands.h"
#include "run_fixture.h"

namespace {

constexpr const char* kCommFailureText =
    "Corvane R/Wとの通信に失敗しました。\n\nパラメータ設定の装置ID/通信設定を確認してください。\n"
    "また、Corvane R/Wの電源およびRS485接続を確認して下さい。";
const std::vector<int> kCycle = {0x20, 0xF1, 0xDD, 0x21, 0xF1, 0xDD, 0x21, 0xF1, 0xDD};

class SequencerTest : public RunFixture {};

TEST_F(SequencerTest, DefaultRunPreparesAndRunsEveryCycle) {
  Run("3");
  std::vector<int> expected = {0xFF, 0x04, 0x05, 0x00, 0x01};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), kCycle.begin(), kCycle.end());
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_EQ(seq.FirmwareText(), "CVRW-1.05");
  EXPECT_EQ(view.Text(ctl::kRxInput), "RX1");
  EXPECT_EQ(view.Text(ctl::kUid), "E007015010203040");
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_EQ(view.Text(ctl::kCounts[k]), "3/3");
    EXPECT_EQ(view.Text(ctl::kRatio[k]), "100％");
    EXPECT_FALSE(view.Text(ctl::kTimeAverage[k]).empty());
    EXPECT_FALSE(view.Text(ctl::kRssiDeviation[k]).empty());
  }
  ASSERT_EQ(seq.Store().Records().size(), 3u);
  const std::vector<std::string> f = Fields(seq.Store().Records()[2]);
  EXPECT_EQ(f[0], "E007015010203040");
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_EQ(f[1 + 6 * k], "OK");
    for (int j = 1; j < 6; ++j) EXPECT_FALSE(f[1 + 6 * k + j].empty()) << k << "," << j;
    EXPECT_EQ(f[4 + 6 * k], "IN1");
  }
  // Finished look: "完了", save enabled, nothing pending.
  EXPECT_EQ(view.Get(ctl::kStart).images[0], 170);
  EXPECT_TRUE(view.Enabled(ctl::kSave));
  EXPECT_FALSE(view.Enabled(ctl::kStop));
  EXPECT_FALSE(host.TimerRunning(kResponseTimer));
  EXPECT_FALSE(host.TimerRunning(kElapsedTimer));
  EXPECT_NE(view.Text(ctl::kElapsed), "00:00:00.000");

  seq.OnButton(ctl::kStart);  // "完了": back to idle, run reset
  EXPECT_EQ(seq.RunState(), RunStateValue::kIdle);
  EXPECT_TRUE(seq.Store().Records().empty());
  EXPECT_EQ(view.Text(ctl::kCounts[0]), "");
}

TEST_F(SequencerTest, PreparationSteps) {
  struct Case {
    int rxAuto, start;
    std::vector<int> prefix;
    const char* rxText;
  } cases[] = {{0, 0, {0xFF, 0x04, 0x05, 0x00, 0x01, 0x20}, "RX1"},
               {1, 0, {0xFF, 0x04, 0x05, 0x00, 0x01, 0xA8, 0x20}, "RX1(sw)"},
               {0, 1, {0x00, 0x01, 0x20}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rxAuto * 10 + c.start);
    link.sentFrames.clear();
    settings.rxInputAuto = c.rxAuto;
    debug.start = c.start;
    Run("1");
    EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
    const std::vector<int> sent = Sent();
    ASSERT_GE(sent.size(), c.prefix.size());
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(view.Text(ctl::kRxInput), c.rxText);
    seq.OnButton(ctl::kStart);
  }
  // START leaves the firmware text of the earlier run.
  EXPECT_EQ(seq.FirmwareText(), "CVRW-1.05");
}

// Which main commands a cycle carries; a command that is not sent leaves its record fields and its
// count and ratio displays empty.
TEST_F(SequencerTest, CycleShapeFollowsTheEnabledCommands) {
  struct Case {
    int write, read;
    std::vector<int> cycle;
  } cases[] = {{0, 0, {0x20, 0xF1, 0xDD}},
               {1, 0, {0x20, 0xF1, 0xDD, 0x21, 0xF1, 0xDD}},
               {0, 1, {0x20, 0xF1, 0xDD, 0x21, 0xF1, 0xDD}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write * 10 + c.read);
    link.sentFrames.clear();
    settings.write.enable = c.write;
    settings.read.enable = c.read;
    Run("2");
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    std::vector<int> expected = {0xFF, 0x04, 0x05, 0x00, 0x01};
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), c.cycle.begin(), c.cycle.end());
    EXPECT_EQ(Sent(), expected);
    const std::vector<std::string> f = Fields(seq.Store().Records()[1]);
    const int enabled[kCommandCount] = {1, c.write, c.read};
    for (int k = 0; k < kCommandCount; ++k) {
      for (int j = 0; j < 6; ++j) EXPECT_EQ(f[1 + 6 * k + j].empty(), !enabled[k]) << k << j;
      EXPECT_EQ(view.Text(ctl::kCounts[k]), enabled[k] ? "2/2" : "");
      EXPECT_EQ(view.Text(ctl::kRatio[k]), enabled[k] ? "100％" : "");
    }
    seq.OnButton(ctl::kStart);
  }
}

TEST_F(SequencerTest, RxInputReadBackMismatchEndsTheRun) {
  settings.rxInput = 1;
  device.replyOverride = [](uint8_t id, uint8_t cmd,
                            const std::vector<uint8_t>&) -> std::optional<std::string> {
    if (cmd == 0x05) return EncodeResponse(id, cmd, 0, {1, 0});
    return std::nullopt;
  };
  Run();
  EXPECT_EQ(seq.RunState(), RunStateValue::kIdle);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, kCommFailureText);
  EXPECT_FALSE(view.Enabled(ctl::kStart));
  EXPECT_TRUE(view.Enabled(ctl::kSettings));
}

enum class Fault { kTimeout, kBadLine, kWrongCommand, kShort, kStatus };

// Every failure of one step kind: what is sent and what the run makes of it. An answer with
// another command code does not pair with the request and is ignored, so the step ends by its
// time-out: those rows send as often as the time-out rows.
TEST_F(SequencerTest, FailurePaths) {
  struct Case {
    uint8_t cmd;
    Fault fault;
    int sends;     // how often the failing command was sent in all
    bool runEnds;  // preparation: the run ends with the communication failure
  } cases[] = {
      {0x05, Fault::kTimeout, 1, true},       {0x05, Fault::kBadLine, 3, true},
      {0x05, Fault::kWrongCommand, 1, true},  {0x05, Fault::kShort, 3, true},
      {0x05, Fault::kStatus, 1, true},        {0xA8, Fault::kShort, 3, true},
      {0x20, Fault::kTimeout, 1, false},      {0x20, Fault::kBadLine, 1, false},
      {0x20, Fault::kWrongCommand, 1, false}, {0x20, Fault::kShort, 1, false},
      {0x20, Fault::kStatus, 1, false},       {0xF1, Fault::kTimeout, 3, false},
      {0xF1, Fault::kBadLine, 3, false},      {0xF1, Fault::kWrongCommand, 3, false},
      {0xF1, Fault::kShort, 3, false},        {0xF1, Fault::kStatus, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.cmd} << " fault " << int(c.fault));
    DeviceModel model;
    SimLink simLink(loop, model);
    VirtualHost vhost(loop);
    RecordingView v;
    MonitorSettings s;
    s.rxInputAuto = c.cmd == 0xA8;
    s.write.enable = 0;
    s.read.enable = 0;
    TestSequencer t(vhost, simLink, v, s, debug);
    vhost.onTimer = [&](int id) { t.OnTimer(id); };
    simLink.Open("COM3", LineOf(s), [&](LinkNotification n) { t.OnResponse(n); });
    model.replyOverride = [&](uint8_t id, uint8_t cmd,
                              const std::vector<uint8_t>&) -> std::optional<std::string> {
      if (cmd != c.cmd) return std::nullopt;
      switch (c.fault) {
        case Fault::kTimeout:
          return std::string();
        case Fault::kBadLine: {
          std::string line = EncodeResponse(id, cmd, 0, {1, 2, 3, 4});
          line[line.size() - 5] ^= 1;  // spoil the sum
          return line;
        }
        case Fault::kWrongCommand:
          return EncodeResponse(id, 0x77, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        case Fault::kShort:
          return EncodeResponse(
              id, cmd, 0, cmd == 0x20 ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>{});
        case Fault::kStatus:
          return EncodeResponse(id, cmd, 0x05, {1, 2, 3, 4, 5, 6, 7, 8, 9});
      }
      return std::nullopt;
    };
    t.SetCountText("1");
    t.OnButton(ctl::kStart);
    loop.RunUntil([&] { return t.RunState() != RunStateValue::kRunning; }, 60000000);
    int sends = 0;
    for (const std::string& f : simLink.sentFrames) sends += HexPairValue(f, 7) == c.cmd;
    EXPECT_EQ(sends, c.sends);
    if (c.runEnds) {
      EXPECT_EQ(t.RunState(), RunStateValue::kIdle);
      ASSERT_EQ(vhost.messages.size(), 1u);
      EXPECT_EQ(vhost.messages[0].text, kCommFailureText);
      continue;
    }
    EXPECT_EQ(t.RunState(), RunStateValue::kFinished);
    ASSERT_EQ(t.Store().Records().size(), 1u);
    const std::vector<std::string> f = Fields(t.Store().Records()[0]);
    if (c.cmd == 0x20) {
      EXPECT_EQ(f[1], "NG");
      EXPECT_EQ(f[0], "");
      EXPECT_EQ(v.Text(ctl::kCounts[kInventory]), "0/1");
    } else {
      EXPECT_EQ(f[1], "OK");
      EXPECT_EQ(f[2], "");  // no time recorded
      EXPECT_FALSE(f[3].empty());
      EXPECT_EQ(v.Text(ctl::kTime[kInventory]), "");
      // The RSSI statistics keep their own count.
      EXPECT_EQ(t.Store().TimeStats(kInventory).count, 0);
      EXPECT_EQ(t.Store().RssiStats(kInventory).count, 1);
      EXPECT_EQ(v.Text(ctl::kTimeAverage[kInventory]), "");
      EXPECT_FALSE(v.Text(ctl::kRssiAverage[kInventory]).empty());
    }
  }
}

// A scripted read answer and the result it gives.
TEST_F(SequencerTest, ReadAndWriteResults) {
  struct Case {
    uint8_t cmd;  // the command whose answer is scripted
    uint8_t status;
    std::vector<uint8_t> data;
    int verify;
    int lengthDelta;  // added to the length field
    const char* result;
  } cases[] = {
      {0x20, 0x00, {2, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, "NG"},  // two UIDs
      {0x21, 0x80, {0}, 0, 0, "OK"},                          // write: 0x80 with d0 = 0
      {0x21, 0x05, {0}, 0, 0, "NG"},
      {0x21, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, "NG(SIZE)"},  // read: one byte short
      {0x21, 0x00, {0, 9, 9, 9, 9, 9, 9, 9, 9}, 1, 0, "NG(VERIFY)"},
      {0x21, 0x00, {0, 9, 9, 9, 9, 9, 9, 9, 9}, 0, 0, "OK"},
      {0x21, 0x00, {0, 9, 9, 9}, 0, 5, "NG"},  // length field promises more than it carries
      {0x21, 0x00, {1, 0x0F}, 0, 0, "NG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    settings.readVerify = c.verify;
    const bool scriptWrite = c.cmd == 0x21 && c.data.size() == 1;
    device.replyOverride = [&](uint8_t id, uint8_t cmd,
                               const std::vector<uint8_t>& q) -> std::optional<std::string> {
      if (cmd != c.cmd) return std::nullopt;
      const bool isWrite = cmd == 0x21 && q.size() > 1 && q[1] == 0x21;
      if (cmd == 0x21 && isWrite != scriptWrite) return std::nullopt;
      return LineWithLength(id, cmd, static_cast<uint16_t>(1 + c.data.size() + c.lengthDelta),
                            c.status, c.data);
    };
    Run("1");
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    const std::vector<std::string> f = Fields(seq.Store().Records()[0]);
    const int k = c.cmd == 0x20 ? kInventory : scriptWrite ? kWrite : kRead;
    EXPECT_EQ(f[1 + 6 * k], c.result);
    if (c.cmd == 0x20) {
      EXPECT_EQ(f[7], "");  // no write after a failed inventory
      EXPECT_EQ(view.Text(ctl::kCounts[kWrite]), "0/1");
      EXPECT_EQ(view.Text(ctl::kCounts[kRead]), "0/1");
    }
    seq.OnButton(ctl::kStart);
  }
}

TEST_F(SequencerTest, VerifiedReadOfTheWrittenData) {
  settings.readVerify = 1;
  settings.write.cmd = settings.read.cmd = 2;
  settings.write.extBlock = settings.read.extBlock = 4;
  settings.write.extStart = settings.read.extStart = 3;
  Run("2");
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_EQ(view.Text(ctl::kCounts[kRead]), "2/2");
  EXPECT_EQ(SentOf(0x25), 2);
  EXPECT_EQ(SentOf(0x24), 2);
}

TEST_F(SequencerTest, StopDuringTheWritePausesAtTheNextInventory) {
  seq.SetCountText("5");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepWrite; }, 60000000));
  seq.OnButton(ctl::kStop);
  EXPECT_EQ(seq.RunState(), RunStateValue::kStopRequested);
  EXPECT_FALSE(view.Enabled(ctl::kStart));
  RunOn();
  EXPECT_EQ(seq.RunState(), RunStateValue::kPaused);
  EXPECT_EQ(Sent().back(), 0x20);
  EXPECT_EQ(SentOf(0x20), 2);
  EXPECT_EQ(seq.Store().Records().size(), 1u);
  EXPECT_EQ(view.Text(ctl::kCounts[kInventory]), "1/1");
  EXPECT_EQ(view.Text(ctl::kCounts[kRead]), "1/1");
  EXPECT_EQ(view.Get(ctl::kStart).images[0], 157);
  EXPECT_EQ(view.Get(ctl::kStop).images[0], 159);
  EXPECT_TRUE(view.Enabled(ctl::kSave));
  // Nothing is pending while paused.
  const std::size_t sent = link.sentFrames.size();
  loop.RunFor(60000000);
  EXPECT_EQ(link.sentFrames.size(), sent);

  seq.OnButton(ctl::kStart);  // resume: a fresh inventory, no preparation
  EXPECT_EQ(Sent().back(), 0x20);
  RunOn();
  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_EQ(seq.Store().Records().size(), 5u);
  EXPECT_EQ(SentOf(0xFF), 1);
  // The minute of the pause is not part of the elapsed time.
  EXPECT_EQ(view.Text(ctl::kElapsed).substr(0, 6), "00:00:");
}

// While the window asks whether to close, a run sends nothing. Released, it goes on where it
// was: an answer that came meanwhile is handled then, a wait runs out what remained of it, and
// the held time counts neither towards a time-out nor towards the elapsed time.
TEST_F(SequencerTest, AHeldRunSendsNothingAndGoesOnWhereItWas) {
  settings.nextWait = 250;
  seq.SetCountText("2");
  seq.OnButton(ctl::kStart);
  // The first inventory is on its way.
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepInventory; }, 60'000'000));
  seq.Hold();
  EXPECT_TRUE(seq.Held());
  const std::size_t sent = link.sentFrames.size();
  loop.RunFor(600'000'000);  // ten minutes, far beyond the inventory's time-out
  EXPECT_EQ(link.sentFrames.size(), sent);
  EXPECT_FALSE(host.TimerRunning(kResponseTimer));
  EXPECT_FALSE(host.TimerRunning(kElapsedTimer));
  EXPECT_EQ(view.Text(ctl::kCounts[kInventory]), "");
  seq.Release();
  EXPECT_FALSE(seq.Held());
  EXPECT_EQ(view.Text(ctl::kCounts[kInventory]), "1/1");  // the answer, not a time-out
  EXPECT_EQ(Sent().back(), 0xF1);
  EXPECT_TRUE(host.TimerRunning(kElapsedTimer));

  // Held 100 ms into the 250 ms wait before the write: 150 ms remain after the release.
  ASSERT_TRUE(loop.RunUntil([&] { return host.TimerRunning(kWaitTimer); }, 60'000'000));
  loop.RunFor(100'000);
  seq.Hold();
  loop.RunFor(600'000'000);
  EXPECT_EQ(Sent().back(), 0xDD);
  seq.Release();
  loop.RunFor(149'000);
  EXPECT_EQ(Sent().back(), 0xDD);
  loop.RunFor(2'000);
  EXPECT_EQ(Sent().back(), 0x21);

  // Held with a silent device: the read's time-out runs out only after the release.
  device.replyOverride = [](uint8_t, uint8_t cmd, const std::vector<uint8_t>&) {
    return cmd == 0x21 ? std::optional<std::string>("") : std::nullopt;
  };
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepRead; }, 60'000'000));
  seq.Hold();
  loop.RunFor(600'000'000);
  seq.Release();
  EXPECT_EQ(view.Text(ctl::kCounts[kRead]), "");
  RunOn();
  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  ASSERT_EQ(seq.Store().Records().size(), 2u);
  EXPECT_EQ(Fields(seq.Store().Records()[0])[1 + 6 * kRead], "NG");
  EXPECT_EQ(view.Text(ctl::kElapsed).substr(0, 6), "00:00:");

  // Out of a run there is nothing to hold.
  seq.Hold();
  EXPECT_FALSE(seq.Held());
}

TEST_F(SequencerTest, WrongAnswerWhileStoppingLeavesNoTimerBehind) {
  device.replyOverride = [&](uint8_t id, uint8_t cmd,
                             const std::vector<uint8_t>&) -> std::optional<std::string> {
    if (cmd == 0x20 && seq.RunState() == RunStateValue::kStopRequested)
      return EncodeResponse(id, 0x77, 0, {});
    return std::nullopt;
  };
  seq.SetCountText("5");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepRead; }, 60000000));
  seq.OnButton(ctl::kStop);
  RunOn();
  ASSERT_EQ(seq.RunState(), RunStateValue::kPaused);
  const std::size_t sent = link.sentFrames.size();
  loop.RunFor(60000000);
  EXPECT_EQ(link.sentFrames.size(), sent);
  EXPECT_EQ(seq.RunState(), RunStateValue::kPaused);
}

TEST_F(SequencerTest, PausedRunResetsWithTheStopButton) {
  seq.SetCountText("5");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepRead; }, 60000000));
  seq.OnButton(ctl::kStop);
  RunOn();
  ASSERT_EQ(seq.RunState(), RunStateValue::kPaused);
  seq.OnButton(ctl::kStop);
  EXPECT_EQ(seq.RunState(), RunStateValue::kIdle);
  EXPECT_TRUE(seq.Store().Records().empty());
  EXPECT_TRUE(view.Enabled(ctl::kCountBox));
}

TEST_F(SequencerTest, TestCountRange) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"100000", true}, {"1", true},   {"100001", false},
               {"0", false},     {"-1", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.messages.clear();
    seq.SetCountText(c.text);
    seq.OnButton(ctl::kStart);
    EXPECT_EQ(seq.RunState(), c.accepted ? RunStateValue::kRunning : RunStateValue::kIdle);
    if (!c.accepted) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, "テスト回数を正しく設定してください(1～100000)");
    }
    if (seq.RunState() == RunStateValue::kRunning) {
      seq.OnButton(ctl::kStop);
      RunOn();
      seq.OnButton(ctl::kStop);
    }
  }
}

TEST_F(SequencerTest, TimeOuts) {
  struct Case {
    int speed;
    int step;
    int cmd, blocks, blockByte;
    uint32_t ms;
  } cases[] = {
      {115200, kStepInventory, 0, 1, 8, 330},
      {115200, kStepWrite, 0, 1, 8, 5137},
      {115200, kStepRead, 0, 1, 8, 5139},
      {115200, kStepInventory + 1, 0, 1, 8, 130},
      {115200, kStepFirmware, 0, 1, 8, 130},
      {9600, kStepWrite, 2, 4, 32, 5575},
      {600, kStepRead, 0, 1, 8, 10296},
      {12345, kStepInventory + 2, 0, 1, 8, 130},
      // Block fields far out of range from a settings file: the transfer time lies beyond what
      // a 64-bit count of milliseconds holds and still gives the shortest or longest period.
      {1, kStepRead, 2, -2147483647, 2147483647, 1},
      {1, kStepRead, 2, 2147483647, 2147483647, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    settings.speed = c.speed;
    settings.blockByte = c.blockByte;
    settings.write.cmd = settings.read.cmd = c.cmd;
    settings.write.extBlock = settings.read.extBlock = c.blocks;
    EXPECT_EQ(seq.BuildRequest(c.step).timeoutMs, c.ms) << c.speed << " step " << c.step;
  }
}

TEST_F(SequencerTest, UncheckedBlockFieldsStayWithinOneRequest) {
  settings.speed = 0;
  settings.blockByte = 32;
  settings.write.cmd = 2;
  settings.write.extBlock = 100000;
  const StepRequest big = seq.BuildRequest(kStepWrite);
  EXPECT_EQ(big.data.size(), kMaxRequestData);
  EXPECT_GT(big.timeoutMs, 5000u);
  settings.blockByte = -8;
  EXPECT_EQ(seq.BuildRequest(kStepWrite).data.size(), 6u);
}

// A value that its request field cannot carry is never sent: the run does not start, and the
// message names the section, the key and the value.
TEST_F(SequencerTest, UnsendableValuesRefuseTheStart) {
  struct Case {
    const char* named;
    std::function<void(MonitorSettings&)> set;
  } cases[] = {
      {"[BASE] ID=300 (0～255)", [](MonitorSettings& s) { s.id = 300; }},
      {"[BASE] ID=-1 (0～255)", [](MonitorSettings& s) { s.id = -1; }},
      {"[WRITE] SINGLE_START=300 (0～255)", [](MonitorSettings& s) { s.write.singleStart = 300; }},
      {"[READ] MULTIPLE_BLOCK=100000 (1～256)",
       [](MonitorSettings& s) {
         s.read.cmd = 1;
         s.read.multipleBlock = 100000;
       }},
      {"[WRITE] MULTIPLE_BLOCK=0 (1～256)",
       [](MonitorSettings& s) {
         s.write.cmd = 1;
         s.write.multipleBlock = 0;
       }},
      {"[READ] CMD_BLOCK=0 (1～256)",
       [](MonitorSettings& s) {
         s.read.cmd = 2;
         s.read.cmdBlock = 0;
       }},
      {"[COMMON] BLOCK_BYTE=0 (1～256)",
       [](MonitorSettings& s) {
         s.write.cmd = 2;
         s.blockByte = 0;
       }},
      {"[COMMON] BLOCK_BYTE=2147483647 (0～16377)",
       [](MonitorSettings& s) {
         s.write.cmd = 1;
         s.blockByte = 2147483647;
       }},
      // 16378 bytes twice and the header: one byte more than one request carries.
      {"[COMMON] BLOCK_BYTE=16378 (0～16377)",
       [](MonitorSettings& s) {
         s.write.cmd = 1;
         s.blockByte = 16378;
       }},
      {"[COMMON] BLOCK_BYTE=-8 (0～32755)", [](MonitorSettings& s) { s.blockByte = -8; }},
      // A choice outside its list fits its byte but is no code of the device; the command kind
      // is refused even where its command is not sent, as the report names it.
      {"[BASE] PROTOCOL=9 (0～7)", [](MonitorSettings& s) { s.protocol = 9; }},
      {"[BASE] PROTOCOL=-1 (0～7)", [](MonitorSettings& s) { s.protocol = -1; }},
      {"[BASE] RX_INPUT=2 (0～1)", [](MonitorSettings& s) { s.rxInput = 2; }},
      {"[COMMON] SUB_CARRIER=2 (0～1)", [](MonitorSettings& s) { s.subCarrier = 2; }},
      {"[WRITE] CMD=7 (0～2)", [](MonitorSettings& s) { s.write.cmd = 7; }},
      {"[READ] CMD=3 (0～2)",
       [](MonitorSettings& s) {
         s.read.enable = 0;
         s.read.cmd = 3;
       }},
      {"[BASE] RX_INPUT_AUTO=5 (0～1)\n[COMMON] OPTION_WRITE=2 (0～1)\n[WRITE] CMD=-1 (0～2)",
       [](MonitorSettings& s) {
         s.rxInputAuto = 5;
         s.optionWrite = 2;
         s.write.cmd = -1;
         s.write.extBlock = 0;  // fields of a kind that does not exist are not named
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    settings = MonitorSettings{};
    c.set(settings);
    host.messages.clear();
    link.sentFrames.clear();
    seq.SetCountText("1");
    seq.OnButton(ctl::kStart);
    EXPECT_EQ(seq.RunState(), RunStateValue::kIdle);
    EXPECT_TRUE(link.sentFrames.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              std::string("次の設定値はコマンドで送信できないため、実行できません。\n") + c.named);
  }
  // Fields of a command that is not sent do not matter.
  settings = MonitorSettings{};
  settings.read.enable = 0;
  settings.read.singleStart = 300;
  settings.write.extBlock = 0;
  host.messages.clear();
  Run("1");
  EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_TRUE(host.messages.empty());
}

// The largest values a field carries go out as they are.
TEST_F(SequencerTest, LargestSendableValuesGoOutUnchanged) {
  struct Case {
    const char* name;
    std::function<void(MonitorSettings&)> set;
    std::size_t dataBytes;
    std::vector<int> head;  // the first data bytes of the write request
  } cases[] = {
      {"single block 255",
       [](MonitorSettings& s) { s.write.singleStart = 255; },
       3 + 8,
       {0x02, 0x21, 0xFF}},
      {"256 blocks",
       [](MonitorSettings& s) {
         s.write.cmd = 1;
         s.write.multipleStart = 255;
         s.write.multipleBlock = 256;
         s.blockByte = 4;
       },
       4 + 4 * 256,
       {0x02, 0x24, 0xFF, 0xFF}},
      {"a write that fills one request",
       [](MonitorSettings& s) {
         s.write.cmd = 1;
         s.write.multipleBlock = 2;
         s.blockByte = 16377;
       },
       kMaxRequestData,
       {0x02, 0x24, 0x00, 0x01}},
      {"extended, 256 of everything",
       [](MonitorSettings& s) {
         s.write.cmd = 2;
         s.write.cmdBlock = 256;
         s.write.extStart = 255;
         s.write.extBlock = 127;
         s.blockByte = 256;
       },
       6 + 256 * 127,
       {0xFF, 0x00, 0x02, 0xFF, 0xFF, 0x7E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings = MonitorSettings{};
    settings.read.enable = 0;
    c.set(settings);
    host.messages.clear();
    link.sentFrames.clear();
    Run("1");
    EXPECT_TRUE(UnsendableValues(settings).empty());
    std::string write;
    for (const std::string& f : link.sentFrames) {
      if (HexPairValue(f, 7) == kCmdIsoCommand || HexPairValue(f, 7) == kCmdExtendedWrite) {
        write = f;
      }
    }
    ASSERT_FALSE(write.empty());
    EXPECT_EQ(write.size(), 2 * c.dataBytes + 20);
    EXPECT_EQ(HexPairValue(write, 9) + 256 * HexPairValue(write, 11), int(c.dataBytes));
    EXPECT_EQ(write.substr(write.size() - 3), "$\r\n");
    for (std::size_t i = 0; i < c.head.size(); ++i) {
      EXPECT_EQ(HexPairValue(write, 13 + 2 * i), c.head[i]) << i;
    }
    seq.OnButton(ctl::kStart);
  }
}

// The wait between commands: the write follows the inventory's RSSI answer after NEXT_WAIT, or at
// once with a wait of 0.
TEST_F(SequencerTest, WaitBeforeTheNextMainCommand) {
  for (int wait : {0, 250, 1000}) {
    SCOPED_TRACE(wait);
    settings.nextWait = wait;
    uint64_t rssiAt = 0;
    uint64_t writeAt = 0;
    device.replyOverride = [&](uint8_t, uint8_t cmd,
                               const std::vector<uint8_t>& q) -> std::optional<std::string> {
      if (cmd == 0xDD && writeAt == 0) rssiAt = loop.NowUs();
      if (cmd == 0x21 && q.size() > 1 && q[1] == 0x21 && writeAt == 0) writeAt = loop.NowUs();
      return std::nullopt;
    };
    Run("1");
    EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
    // The RSSI answer takes a few milliseconds to arrive after its request.
    const uint64_t gap = writeAt - rssiAt;
    EXPECT_GE(gap, uint64_t(wait) * 1000);
    EXPECT_LT(gap, uint64_t(wait) * 1000 + 20000);
    seq.OnButton(ctl::kStart);
  }
}

// A notification while no request is outstanding (the wait between commands, a run that has
// ended) answers nothing: no record, no cycle, no request while the wait timer runs.
class StrayNotificationTest : public RunFixture, public ::testing::WithParamInterface<bool> {
 protected:
  LinkNotification Stray() const {
    LinkNotification n;  // a bad line unless it carries bytes
    if (GetParam()) {
      n.bufferIndex = 0;
      n.bytes = DecodeResponse(
          EncodeResponse(static_cast<uint8_t>(settings.id), 0xDD, 0, {0x40, 0, 0x40, 0x30}));
    }
    return n;
  }
};

TEST_P(StrayNotificationTest, IsIgnoredWhileNoRequestIsOutstanding) {
  settings.nextWait = 50;
  seq.SetCountText("3");
  seq.OnButton(ctl::kStart);
  int strays = 0;
  while (loop.RunUntil([&] { return !InRun() || host.TimerRunning(kWaitTimer); }, 600000000) &&
         InRun()) {
    const std::size_t sent = link.sentFrames.size();
    seq.OnResponse(Stray());
    ++strays;
    EXPECT_EQ(link.sentFrames.size(), sent);
    EXPECT_TRUE(host.TimerRunning(kWaitTimer));
    EXPECT_FALSE(host.TimerRunning(kResponseTimer));
    ASSERT_TRUE(loop.RunUntil([&] { return !host.TimerRunning(kWaitTimer); }, 600000000));
  }
  EXPECT_EQ(strays, 8);  // three waits a cycle, none after the last
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  std::vector<int> expected = {0xFF, 0x04, 0x05, 0x00, 0x01};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), kCycle.begin(), kCycle.end());
  EXPECT_EQ(Sent(), expected);
  seq.OnResponse(Stray());  // after the run
  const MeasurementStore& store = seq.Store();
  EXPECT_EQ(store.CyclesDone(), 3);
  EXPECT_EQ(store.Records().size(), 3u);
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_EQ(store.Executions(k), 3) << k;
    EXPECT_EQ(store.Successes(k), 3) << k;
  }
  EXPECT_EQ(Sent().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(AnswerOrBadLine, StrayNotificationTest, ::testing::Bool());

class EndlessTest : public RunFixture {
 protected:
  TempFolder folder;
};

TEST_F(EndlessTest, ReportAfterEveryBatch) {
  debug.infinite = 1;
  debug.csvAutoSave = folder.Path();
  std::vector<std::string> reports;
  seq.onAutoReport = [&](const std::string& path, bool written) {
    EXPECT_TRUE(written);
    reports.push_back(path);
  };
  seq.SetCountText("3");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return reports.size() == 3; }, 600000000));
  EXPECT_EQ(seq.RunState(), RunStateValue::kRunning);
  EXPECT_EQ(SentOf(0x20), 9);
  for (const std::string& path : reports) {
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("\r\n\"3\",\"E007015010203040\""), std::string::npos) << path;
    EXPECT_EQ(text.find("\r\n\"4\",\""), std::string::npos) << path;
    EXPECT_NE(text.find("\"INVENTORY\",\"3\",\"3\",\"100\""), std::string::npos);
  }
  EXPECT_EQ(std::filesystem::path(reports[0]).filename().string().size(), 18u);
  EXPECT_LE(seq.Store().Records().size(), 1u);
}

TEST_F(EndlessTest, BatchesOfTheSameSecondKeepTheirReports) {
  debug.infinite = 1;
  debug.csvAutoSave = folder.Path();
  seq.wallClock = [] { return std::time_t{1767225600}; };
  std::vector<std::string> reports;
  seq.onAutoReport = [&](const std::string& path, bool) { reports.push_back(path); };
  settings.nextWait = 0;
  seq.SetCountText("1");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return reports.size() == 3; }, 600000000));
  const std::string base = ReportFileName(LocalTime(1767225600));
  const std::string stem = base.substr(0, 14);
  EXPECT_EQ(std::filesystem::path(reports[0]).filename().string(), base);
  EXPECT_EQ(std::filesystem::path(reports[1]).filename().string(), stem + "_2.csv");
  EXPECT_EQ(std::filesystem::path(reports[2]).filename().string(), stem + "_3.csv");
  for (const std::string& path : reports) {
    EXPECT_NE(ReadText(path).find("\r\n\"1\",\"E0"), std::string::npos);
  }
}

// A failed batch report never halts the run: no box, a notice on the window until a report
// succeeds, and the batch's records go into the next report.
TEST_F(EndlessTest, BatchWhoseReportFailsGoesIntoTheNextReport) {
  debug.infinite = 1;
  debug.csvAutoSave = folder.File("missing/folder");
  std::vector<std::pair<std::string, bool>> reports;
  std::vector<std::string> notices;
  seq.onAutoReport = [&](const std::string& path, bool written) {
    notices.push_back(view.Get(ctl::kReportNotice).visible ? view.Text(ctl::kReportNotice) : "");
    reports.emplace_back(path, written);
    // Two batches fail, then the folder comes back.
    if (reports.size() == 2) debug.csvAutoSave = folder.Path();
  };
  seq.SetCountText("2");
  seq.OnButton(ctl::kStart);
  EXPECT_FALSE(view.Get(ctl::kReportNotice).visible);
  ASSERT_TRUE(loop.RunUntil([&] { return reports.size() == 3; }, 600000000));
  EXPECT_FALSE(reports[0].second);
  EXPECT_FALSE(reports[1].second);
  ASSERT_TRUE(reports[2].second);
  EXPECT_TRUE(host.messages.empty());
  // The notice of the first failure is up when the second batch ends, and goes with the report
  // that succeeds.
  EXPECT_EQ(notices[1], "レポートファイルを保存できませんでした。\n" + reports[0].first +
                            "\nこの回のデータは次のレポートに含めます。");
  EXPECT_FALSE(view.Get(ctl::kReportNotice).visible);
  const std::string text = ReadText(reports[2].first);
  EXPECT_NE(text.find("\"6\",\"E007015010203040\""), std::string::npos);
  EXPECT_NE(text.find("\"INVENTORY\",\"6\",\"6\",\"100\""), std::string::npos);
  EXPECT_EQ(SentOf(0x20), 6);
}

// The elapsed time of a batch report is that batch's running time on the clock: a pause counts
// in none, and the next batch does not carry the earlier one's time.
TEST_F(EndlessTest, EveryBatchReportsItsOwnRunningTime) {
  debug.infinite = 1;
  debug.csvAutoSave = folder.Path();
  std::vector<std::pair<std::string, uint32_t>> reports;  // path, clock at the report
  seq.onAutoReport = [&](const std::string& path, bool) { reports.emplace_back(path, host.Now()); };
  const uint32_t start = host.Now();
  seq.SetCountText("4");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Store().CyclesDone() == 2; }, 600000000));
  seq.OnButton(ctl::kStop);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.RunState() == RunStateValue::kPaused; }, 600000000));
  const uint32_t paused = host.Now();
  loop.RunFor(60000000);  // a minute paused
  const uint32_t resumed = host.Now();
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return reports.size() == 3; }, 600000000));
  auto elapsedMs = [](const std::string& path) {
    const std::string text = ReadText(path);
    const std::size_t at = text.find("\"ELAPSED_TIME\",\"<");
    if (at == std::string::npos) return -1LL;
    int h = 0, m = 0, sec = 0, ms = 0;
    std::sscanf(text.c_str() + at, "\"ELAPSED_TIME\",\"<%d:%d:%d.%d>", &h, &m, &sec, &ms);
    return ((h * 60LL + m) * 60 + sec) * 1000 + ms;
  };
  EXPECT_EQ(elapsedMs(reports[0].first), (paused - start) + (reports[0].second - resumed));
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(elapsedMs(reports[k].first), reports[k].second - reports[k - 1].second) << k;
  }
}

}  // namespace
