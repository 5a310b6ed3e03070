/*
 * Checks how three simulated devices with IDs 3, 7 and 12 share one bus. Requests go through
 * DeviceBus::Handle, and the reply text is run through a LineAssembler, so a test sees whole lines
 * and their validity as a host would. A request at one ID yields one good line, an ID nobody has
 * yields silence, and overlapping broadcast answers merge into a single bad line.
 */
#include "sim/device_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/device_frame.h"
#include "link/line_assembler.h"

namespace {

struct Bus {
  Bus() {
    for (uint8_t id : {3, 7, 12}) {
      DeviceConfig c;
      c.deviceId = id;
      c.seed = id;
      devices.push_back(std::make_unique<DeviceModel>(c));
      all.push_back(devices.back().get());
    }
  }
  std::vector<std::unique_ptr<DeviceModel>> devices;
  // Plain pointers to the models that `devices` owns, so a Bus must outlive each DeviceBus built
  // from them.
  std::vector<DeviceModel*> all;
};

std::vector<AssembledLine> Lines(const std::string& text) {
  LineAssembler assembler(1000);
  std::vector<AssembledLine> lines;
  assembler.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0,
                 [&](const AssembledLine& l) { lines.push_back(l); });
  return lines;
}

TEST(DeviceBus, EachDeviceAnswersItsOwnIdAndBroadcastAnswersCollide) {
  Bus b;
  DeviceBus bus(b.all);
  for (uint8_t id : {3, 7, 12}) {
    const DeviceReply r = bus.Handle(EncodeRequest(id, 0xFF, {0}), LineSettings{});
    const auto lines = Lines(r.Text());
    ASSERT_EQ(lines.size(), 1u) << int{id};
    EXPECT_TRUE(lines[0].valid);
    EXPECT_EQ(lines[0].bytes[0], id);
  }
  EXPECT_TRUE(bus.Handle(EncodeRequest(4, 0xFF, {0}), LineSettings{}).Silent());

  // The ID query at the broadcast ID: three answers at once make one bad line.
  const DeviceReply collided = bus.Handle(EncodeRequest(255, 0xE0, {}), LineSettings{});
  ASSERT_EQ(collided.parts.size(), 1u);
  const auto lines = Lines(collided.Text());
  ASSERT_EQ(lines.size(), 1u) << collided.Text();
  EXPECT_FALSE(lines[0].valid);
  // One device alone on its bus answers the broadcast as usual.
  DeviceBus alone({b.all[1]});
  const auto single = Lines(alone.Handle(EncodeRequest(255, 0xE0, {}), LineSettings{}).Text());
  ASSERT_EQ(single.size(), 1u);
  EXPECT_TRUE(single[0].valid);
  // The answer's ID field repeats the broadcast 255, so the device's own ID is found in byte 7,
  // the first data byte.
  EXPECT_EQ(single[0].bytes[7], 7);
}

}  // namespace
