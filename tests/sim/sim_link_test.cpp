/*
 * Drives the simulated link on virtual time and checks what reaches its owner, and when. A test
 * opens the link, sends a request and then runs the loop; answers come as loop tasks, so an
 * expectation about them holds only after that run. Requests are read back from the link's own
 * record of sent frames, answers from the notifications collected by the callback. Device faults
 * and reply overrides are set on the model before the request they should affect.
 */
#include "sim/sim_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/device_frame.h"
#include "sim/response_frame.h"

namespace {

// A link on virtual time with the notifications it delivered and when.
struct Fixture {
  // The link is built from the loop and the device, so both are declared before it and outlive it.
  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device};
  std::vector<LinkNotification> got;
  std::vector<uint64_t> at;

  // The callback captures this, so the fixture must stay where it is while the link is open. Both
  // vectors grow together: at[i] is the virtual time in microseconds of got[i].
  bool Open(const LineSettings& line = {}) {
    return link.Open("COM3", line, [this](LinkNotification n) {
      got.push_back(std::move(n));
      at.push_back(loop.NowUs());
    });
  }
};

TEST(SimLink, AnswersArriveAfterTheDeviceDelayOnVirtualTime) {
  Fixture f;
  ASSERT_TRUE(f.Open());
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  ASSERT_EQ(f.link.sentFrames.size(), 1u);
  EXPECT_EQ(f.link.sentFrames[0], EncodeRequest(0, 0xFF, {0}));
  EXPECT_TRUE(f.got.empty());  // nothing is delivered from inside SendRequest
  f.loop.RunFor(100);          // 0.1 ms: the device is still working
  EXPECT_TRUE(f.got.empty());
  f.loop.RunUntilIdle();
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].bufferIndex, 0);
  const std::vector<uint8_t>& r = f.got[0].bytes;
  // The text lies between 8 leading and 2 trailing bytes; with fewer than 10 the iterators below
  // would cross.
  ASSERT_GE(r.size(), 10u);
  EXPECT_EQ(r[3], 0xFF);
  EXPECT_EQ(std::string(r.begin() + 8, r.end() - 2), "CVRW-1.05");
  EXPECT_GT(f.at[0], 100u);
}

TEST(SimLink, OversizedRequestIsNotSentAsWithASerialLink) {
  Fixture f;
  ASSERT_TRUE(f.Open());
  const std::vector<uint8_t> largest(kMaxRequestData, 0x00);
  const std::vector<uint8_t> oversized(kMaxRequestData + 1, 0x00);
  // The refused request goes first, so the empty record proves the refusal and the next send shows
  // that the link still works.
  f.link.SendRequest(0, 0x25, oversized);
  EXPECT_TRUE(f.link.sentFrames.empty());
  f.link.SendRequest(0, 0x25, largest);
  ASSERT_EQ(f.link.sentFrames.size(), 1u);
  EXPECT_EQ(f.link.sentFrames[0].size(), 65536u);
}

TEST(SimLink, WireTimeDelaysTheAnswerByBothFramesAtTheBitRate) {
  auto arrival = [](bool wire, uint32_t baud) {
    Fixture f;
    // Device and port must share the bit rate, or no answer would come to be timed.
    f.device = DeviceModel(DeviceConfig{0, *CodesFromLine({baud, 8, 0, 0})});
    f.link.wireTime = wire;
    f.Open({baud, 8, 0, 0});
    f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
    f.loop.RunUntilIdle();
    EXPECT_EQ(f.got.size(), 1u);
    // A failed EXPECT does not stop the lambda, so an empty list must not be indexed.
    return f.at.empty() ? 0 : f.at[0];
  };
  // At 9,600 bit/s the 22 characters of the request and the 42 of the answer (CR LF included),
  // 10 bits each, take 66.7 ms.
  const uint64_t plain = arrival(false, 9600);
  const uint64_t wired = arrival(true, 9600);
  // Subtracting the run without wire time cancels the device's own delay: (22 + 42) * 10 / 9600 s
  // = 66,667 us, with 2 us left for rounding.
  EXPECT_NEAR(static_cast<double>(wired - plain), 66667.0, 2.0);
}

TEST(SimLink, NothingIsDeliveredAfterClose) {
  Fixture f;
  ASSERT_TRUE(f.Open());
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  f.link.Close();
  f.loop.RunUntilIdle();
  EXPECT_TRUE(f.got.empty());
  EXPECT_FALSE(f.link.IsOpen());
  // A closed link sends nothing.
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  EXPECT_EQ(f.link.sentFrames.size(), 1u);
  EXPECT_EQ(f.loop.Pending(), 0u);

  // Reopened, the answers of before stay lost and new ones come.
  ASSERT_TRUE(f.Open());
  // A command other than the lost 0xFF, so byte 3 tells which request was answered.
  f.link.SendRequest(0, 0x05, std::vector<uint8_t>{});
  f.loop.RunUntilIdle();
  ASSERT_EQ(f.got.size(), 1u);
  ASSERT_GT(f.got[0].bytes.size(), 3u);
  EXPECT_EQ(f.got[0].bytes[3], 0x05);
}

TEST(SimLink, CloseFromInsideTheNotificationStopsTheRest) {
  Fixture f;
  // Two lines in one burst: the owner closes on the first.
  f.device.replyOverride = [](uint8_t, uint8_t cmd, const std::vector<uint8_t>&) {
    return std::optional<std::string>(EncodeResponse(0, cmd, 0, {}) +
                                      EncodeResponse(0, cmd, 0, {}));
  };
  int count = 0;
  f.link.Open("COM3", {}, [&](LinkNotification) {
    ++count;
    f.link.Close();
  });
  f.link.SendRequest(0, 0x05, std::vector<uint8_t>{});
  f.loop.RunUntilIdle();
  EXPECT_EQ(count, 1);
}

TEST(SimLink, BufferIndexesAlternateOverValidLinesOnly) {
  Fixture f;
  ASSERT_TRUE(f.Open());
  int call = 0;
  f.device.replyOverride = [&](uint8_t, uint8_t,
                               const std::vector<uint8_t>&) -> std::optional<std::string> {
    // Counting calls spoils the third answer alone; nullopt leaves the others to the model.
    if (++call == 3) return std::string("[00FF0C05\r\n");  // too short: a bad line
    return std::nullopt;
  };
  for (int i = 0; i < 5; ++i) {
    f.link.SendRequest(0, 0x05, std::vector<uint8_t>{});
    f.loop.RunUntilIdle();
  }
  ASSERT_EQ(f.got.size(), 5u);
  std::vector<int> indexes;
  for (const auto& n : f.got) indexes.push_back(n.bufferIndex);
  // The bad line uses up no index: the fourth answer gets the 0 that the third would have had.
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, kBadLineIndex, 0, 1}));
  EXPECT_TRUE(f.got[2].IsBadLine());
  EXPECT_TRUE(f.got[2].bytes.empty());
  EXPECT_EQ(f.link.receivedLines.size(), 5u);
}

TEST(SimLink, HalfLineIsDroppedAfterThePartialLinePause) {
  VirtualLoop loop;
  DeviceModel device;
  SimLink link(loop, device, 300);
  std::vector<LinkNotification> got;
  link.Open("COM3", {}, [&](LinkNotification n) { got.push_back(std::move(n)); });
  device.faults.partialPercent = 100;
  link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  loop.RunUntilIdle();
  EXPECT_TRUE(got.empty());
  device.faults.partialPercent = 0;
  // Idle virtual time, 300 ms, must pass before the next request, or the kept half would run into
  // its answer and spoil that line.
  loop.RunFor(300000);
  link.SendRequest(0, 0x05, std::vector<uint8_t>{});
  loop.RunUntilIdle();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_FALSE(got[0].IsBadLine());
  ASSERT_GT(got[0].bytes.size(), 3u);
  EXPECT_EQ(got[0].bytes[3], 0x05);
}

TEST(SimLink, LineSettingsAreComparedWithTheDevice) {
  Fixture f;
  EXPECT_FALSE(f.link.SetLineSettings({9600, 8, 0, 0}));  // closed
  // Opening succeeds despite the mismatch, which shows only as silence.
  ASSERT_TRUE(f.Open({115200, 8, 2, 0}));                 // even parity: the device uses none
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  f.loop.RunUntilIdle();
  EXPECT_TRUE(f.got.empty());
  EXPECT_TRUE(f.link.SetLineSettings({}));
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  f.loop.RunUntilIdle();
  EXPECT_EQ(f.got.size(), 1u);
}

TEST(SimLink, AnswerSentAtTheOldSettingsIsLostWhenThePortMovedOn) {
  Fixture f;
  ASSERT_TRUE(f.Open());
  f.link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
  // Settings that matched when the request was sent are not enough; they must still match when the
  // answer arrives.
  f.link.SetLineSettings({9600, 8, 0, 0});  // the host moved before the answer came
  f.loop.RunUntilIdle();
  EXPECT_TRUE(f.got.empty());
}

TEST(SimLink, OpenFailsForTheNamedPortsAndRecordsTheOthers) {
  Fixture f;
  f.link.failingPorts = {"COM9"};
  EXPECT_FALSE(f.link.Open("COM9", {}, [](LinkNotification) {}));
  EXPECT_FALSE(f.link.IsOpen());
  EXPECT_TRUE(f.link.Open("COM4", {}, [](LinkNotification) {}));
  EXPECT_EQ(f.link.Port(), "COM4");
  // The refused COM9 leaves no entry here.
  EXPECT_EQ(f.link.openedPorts, std::vector<std::string>{"COM4"});
  f.link.EnableTrace("logs");
  EXPECT_TRUE(f.link.traceEnabled);
  EXPECT_EQ(f.link.traceFolder, "logs");
}

}  // namespace
