/*
 * Runs the automatic search, request 1, on a SetupRig that joins the exchange engine to a modelled
 * device, link, host and view. A search broadcasts 0xE0 on one line setting after another, asks
 * for the line codes with 0xE8 once a device has answered, and ends with the firmware read 0xFF
 * sent to the ID it found. Device settings and reply overrides must be in place before Request(1);
 * after it, answers and time-outs arrive only as the virtual loop advances. The results are read
 * from the panel values, the status label, the recorded frames and the reported outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup_rig.h"
#include "sim/response_frame.h"

namespace {

using W = SetupWindow;

// Counts by comparing whole frames with the broadcast request, so the 0xE8 and 0xFF frames that
// follow a hit do not add to the number.
int Probes(const SetupRig& rig) {
  const std::string probe = EncodeRequest(255, 0xE0, {});
  int n = 0;
  for (const std::string& f : rig.link.sentFrames) n += f == probe ? 1 : 0;
  return n;
}

std::string Status(const SetupRig& rig) { return rig.Label(W::kPanel, 1082); }

// Twelve combinations of data bits, parity and stop bits are tried per rate, fastest rate first.
// Five rates lie before 9,600, so 5 x 12 = 60 probes fail and 8N1, the first format tried at a
// rate, hits at number 61.
TEST(AutoSearch, FindsA9600DeviceAtThe61stProbe) {
  DeviceConfig config;
  config.deviceId = 7;
  config.line.baud = 16;  // 9,600 8N1
  config.firmware = "CVRW-2.00";
  SetupRig rig(config);
  rig.values.panel.deviceIdText.Set(0);
  ASSERT_TRUE(rig.engine.Request(1));
  EXPECT_EQ(Status(rig), "Searching");
  EXPECT_EQ(rig.view.Text(ControlOf(W::kPanel, 1065)), "中止");
  // The bare 1065 and the panel's 1065 are two different controls. The panel's button has to stay
  // enabled, since pressing it again is what stops the search.
  EXPECT_FALSE(rig.view.Enabled(1065));
  EXPECT_TRUE(rig.view.Enabled(ControlOf(W::kPanel, 1065)));
  EXPECT_EQ(rig.link.HostLine(), (LineSettings{230400, 8, 0, 0}));
  rig.Settle();

  EXPECT_EQ(Probes(rig), 61);
  ASSERT_FALSE(rig.link.sentFrames.empty());
  EXPECT_EQ(rig.link.sentFrames.back(), EncodeRequest(7, 0xFF, {0}));
  EXPECT_EQ(rig.values.panel.deviceIdText.text, "7");
  // The panel holds list positions, not the device's codes: the device's baud code 16 becomes
  // position 4 here.
  EXPECT_EQ(rig.values.panel.baud, 4);
  EXPECT_EQ(rig.values.panel.dataBits, 1);
  EXPECT_EQ(rig.values.panel.parity, 0);
  EXPECT_EQ(rig.values.panel.stopBits, 0);
  EXPECT_EQ(rig.view.Text(1086), "CVRW-2.00");
  EXPECT_EQ(Status(rig), "Finish(OK)");
  EXPECT_EQ(rig.view.Text(ControlOf(W::kPanel, 1065)), "実行");
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kOk);
  // 100 ms after every change of line settings, 300 ms between the ID answer and 0xE8.
  EXPECT_EQ(std::count(rig.host.sleeps.begin(), rig.host.sleeps.end(), 100u), 60);
  EXPECT_EQ(std::count(rig.host.sleeps.begin(), rig.host.sleeps.end(), 300u), 1);

  // The next page exchange goes out at 9,600 without reopening the port.
  ASSERT_TRUE(rig.Run(9));
  EXPECT_EQ(rig.link.openedPorts.size(), 1u);
  EXPECT_EQ(rig.link.HostLine().baud, 9600u);
  EXPECT_EQ(rig.link.sentFrames.back(), EncodeRequest(7, 0xA8, {32}));
  EXPECT_EQ(rig.Label(W::kIso15693, 1073), "OK(RD)");
}

// The probe count is rates times 12 formats: 6 x 12 = 72, or 10 x 12 = 120 when the four low rates
// are included.
TEST(AutoSearch, NothingFoundAfter72Or120Probes) {
  for (bool lowBaud : {false, true}) {
    SetupRig rig;
    rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
      return std::optional<std::string>("");
    };
    rig.values.panel.lowBaud = lowBaud;
    ASSERT_TRUE(rig.engine.Request(1));
    const uint64_t start = rig.loop.NowUs();
    rig.Settle();
    EXPECT_EQ(Probes(rig), lowBaud ? 120 : 72);
    EXPECT_EQ(Status(rig), "Finish(NG)");
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_FALSE(rig.link.IsOpen());
    EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kNotFound);
    // The link is closed by now, but its line still shows the last combination tried, the slowest
    // rate with 7 data bits.
    EXPECT_EQ(rig.link.HostLine(),
              lowBaud ? (LineSettings{600, 7, 2, 2}) : (LineSettings{9600, 7, 2, 2}));
    // Each probe waited its half allowance: 12 x (65 x 4 + 105 + 115) ms without low rates.
    const uint64_t waits =
        lowBaud ? 12 * (65 * 4 + 105 + 115 + 275 + 535 + 875 + 1715) : 12 * (65 * 4 + 105 + 115);
    // The sums are in milliseconds and the loop counts microseconds: 12 x 480 = 5,760 ms without
    // the low rates, 12 x 3,880 = 46,560 ms with them. It is a lower bound because the pauses
    // after line changes come on top.
    EXPECT_GE(rig.loop.NowUs() - start, waits * 1000);
  }
}

TEST(AutoSearch, A4800DeviceIsFoundOnlyWithTheLowBaudOption) {
  DeviceConfig config;
  config.line.baud = 15;  // 4,800
  for (bool lowBaud : {false, true}) {
    SetupRig rig(config);
    rig.values.panel.lowBaud = lowBaud;
    rig.engine.Request(1);
    rig.Settle();
    EXPECT_EQ(Status(rig), lowBaud ? "Finish(OK)" : "Finish(NG)");
    if (lowBaud) {
      // All 72 probes of the normal rates fail first, and the first format at 4,800 is the next
      // one.
      EXPECT_EQ(Probes(rig), 73);
    }
  }
}

TEST(AutoSearch, BlinksEvery250Ms) {
  SetupRig rig;
  rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");
  };
  rig.engine.Request(1);
  EXPECT_EQ(Status(rig), "Searching");
  // The empty text is the dark half of the blink. The limit of 1,000,000 us keeps the wait finite
  // if the text stops alternating.
  rig.loop.RunUntil([&] { return Status(rig).empty(); }, 1'000'000);
  EXPECT_EQ(Status(rig), "");
  rig.loop.RunUntil([&] { return !Status(rig).empty(); }, 1'000'000);
  EXPECT_EQ(Status(rig), "Searching");
  // The same request number that starts a search stops it while it runs; timer 2, which drives the
  // blinking, has to end with it.
  rig.engine.Request(1);
  EXPECT_EQ(Status(rig), "Stop");
  EXPECT_FALSE(rig.host.TimerRunning(2));
}

TEST(AutoSearch, StopWhileTheFirmwareIsReadKeepsWhatWasFound) {
  DeviceConfig config;
  config.deviceId = 4;
  SetupRig rig(config);
  // Leaves only the firmware read without a usable answer; nullopt lets the device model reply as
  // usual, so the search gets as far as the ID and the line.
  rig.device.replyOverride = [](uint8_t, uint8_t cmd, const std::vector<uint8_t>&) {
    return cmd == 0xFF ? std::optional<std::string>("") : std::nullopt;
  };
  rig.engine.Request(1);
  rig.loop.RunUntil([&] { return rig.values.panel.deviceId == 4; }, 60'000'000);
  ASSERT_TRUE(rig.engine.Busy());
  rig.engine.Request(1);
  EXPECT_EQ(Status(rig), "Stop");
  EXPECT_FALSE(rig.engine.Busy());
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_EQ(rig.values.panel.deviceIdText.text, "4");
  EXPECT_EQ(rig.values.panel.baud, 8);
  EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kStopped);
  // Runs well past any pending wait to show that nothing left over from the stopped search changes
  // the status or opens a message.
  rig.loop.RunFor(5'000'000);
  EXPECT_EQ(Status(rig), "Stop");
  EXPECT_TRUE(rig.host.messages.empty());
}

// A line-settings answer without all four codes counts as none.
TEST(AutoSearch, SilentLineReadOrFirmwareEndTheSearch) {
  const std::pair<uint8_t, std::string> answers[] = {
      {0xE8, ""}, {0xE8, EncodeResponse(0, 0xE8, 0, {16, 1})}, {0xFF, ""}};
  for (const auto& [silent, answer] : answers) {
    SetupRig rig;
    rig.device.replyOverride = [silent, answer](uint8_t, uint8_t cmd, const std::vector<uint8_t>&) {
      return cmd == silent ? std::optional<std::string>(answer) : std::nullopt;
    };
    rig.view.SetText(ControlOf(W::kPanel, 1082), "");
    rig.engine.Request(1);
    rig.Settle();
    EXPECT_FALSE(rig.link.IsOpen());
    EXPECT_EQ(rig.LastOutcome(), ExchangeOutcome::kNotFound);
    // Code 16 in the two-code answer would have put position 4 here; 8 shows that nothing was
    // taken from it.
    EXPECT_EQ(rig.values.panel.baud, 8);
    // A missing line answer ends like a search without a hit, with a status text and no message. A
    // missing firmware answer comes after the device was found and is reported by a message
    // instead.
    if (silent == 0xE8) {
      EXPECT_EQ(Status(rig), "Finish(NG)");
      EXPECT_TRUE(rig.host.messages.empty());
    } else {
      EXPECT_NE(Status(rig), "Finish(NG)");
      EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(193)});
    }
  }
}

// The search is the one request that may push a running exchange aside. The exchange's end is
// reported before the search goes on, and its result label 1029 stays empty.
TEST(AutoSearch, StartingItAbandonsARunningPageExchange) {
  SetupRig rig;
  rig.engine.Request(4);
  ASSERT_TRUE(rig.engine.Busy());
  ASSERT_TRUE(rig.engine.Request(1));
  ASSERT_FALSE(rig.ends.empty());
  EXPECT_EQ(rig.ends.front(), (std::pair{4, ExchangeOutcome::kAbandoned}));
  EXPECT_EQ(rig.engine.RequestNumber(), 1);
  rig.Settle();
  EXPECT_EQ(Status(rig), "Finish(OK)");
  EXPECT_EQ(rig.Label(W::kHost, 1029), "");
}

TEST(AutoSearch, StartFailures) {
  {
    SetupRig rig;
    rig.values.panel.SetPorts({}, "");
    EXPECT_FALSE(rig.engine.Request(1));
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(228)});
    EXPECT_TRUE(rig.link.openedPorts.empty());
  }
  {
    SetupRig rig;
    rig.link.failingPorts.insert("COM3");
    EXPECT_FALSE(rig.engine.Request(1));
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"COM3がオープンできません"});
    EXPECT_TRUE(rig.link.sentFrames.empty());
    EXPECT_FALSE(rig.engine.Busy());
  }
  {
    // A bad panel ID is reported, but the search does not need it.
    SetupRig rig;
    rig.values.panel.deviceIdText.text = "300";
    EXPECT_TRUE(rig.engine.Request(1));
    rig.Settle();
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{Text(227)});
    EXPECT_EQ(Status(rig), "Finish(OK)");
    // The invalid 300 is replaced by the ID of the device that was found.
    EXPECT_EQ(rig.values.panel.deviceIdText.text, "0");
  }
}

// After a search that ended with an error status the link stays open at the line the search had
// reached; the next exchange must compare the panel with that line, not with an older one.
TEST(AutoSearch, ErrorStatusLeavesTheLinkOpenAndTheNextExchangeReopensAtThePanelLine) {
  DeviceConfig config;
  config.line.baud = 5;  // 230,400
  SetupRig rig(config);
  rig.Run(9);  // the panel's 115,200: no answer, the link stays open at 115,200
  ASSERT_EQ(rig.Messages(), std::vector<std::string>{Text(211)});
  rig.host.messages.clear();

  // Makes the device reject the line read, so the search knows the ID but never gets line codes
  // for the panel.
  rig.device.faults.forcedStatus[0xE8] = 0x05;
  rig.engine.Request(1);
  rig.Settle();
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{"応答コードエラー\n(実行失敗)"});
  EXPECT_NE(Status(rig), "Finish(NG)");
  EXPECT_NE(Status(rig), "Finish(OK)");
  EXPECT_TRUE(rig.link.IsOpen());
  // The first probe already hits at 230,400, and the link is left there while the panel still says
  // 115,200.
  EXPECT_EQ(rig.engine.OpenLine().baud, 230400);

  const std::size_t opened = rig.link.openedPorts.size();
  rig.Run(9);
  EXPECT_EQ(rig.link.openedPorts.size(), opened + 1);
  EXPECT_EQ(rig.link.HostLine().baud, 115200u);
}

}  // namespace
