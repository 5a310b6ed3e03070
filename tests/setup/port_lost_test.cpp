// The setting program's engine as the programs hold it (event loop, real serial link) against the
// simulated device on a pseudo-terminal whose device end goes away during an exchange.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/recording_view.h"
#include "link/serial_link.h"
#include "setup/engine/exchange_engine.h"
#include "setup_test_support.h"
#include "tests/sim/vanishing_device.h"

namespace {

TEST(SetupPortLost, AnExchangeEndsAsOnAPortThatCannotBeUsedAndTheLinkCloses) {
  VanishingDevice device;
  ASSERT_TRUE(device.ok());
  RealTimeHost rt;
  EventLoop& loop = rt.loop;
  ConsoleHost& host = rt.host;
  std::vector<std::string>& messages = rt.messages;
  RecordingView view;
  SetupValues values;
  values.panel.SetPorts({device.Path()}, device.Path());
  // 600 bit/s: the device, at 115,200 bit/s, stays silent, and the time-out is long.
  values.panel.baud = 0;
  values.panel.Show();
  ASSERT_TRUE(values.panel.Take());
  SerialLink link(kSetupPartialLinePauseMs);
  ExchangeEngine engine(host, view, link, values,
                        [&loop](std::function<void()> task) { loop.Post(std::move(task)); });
  host.onTimer = [&engine](int id) { engine.OnTimer(id); };
  std::vector<ExchangeOutcome> ends;
  engine.onExchangeEnd = [&](int, ExchangeOutcome outcome) { ends.push_back(outcome); };

  ASSERT_TRUE(engine.FirmwareCheck());
  ASSERT_TRUE(link.IsOpen());
  device.Vanish();
  ASSERT_TRUE(loop.RunUntil([&] { return !engine.Busy(); }, 60000));
  EXPECT_EQ(ends, std::vector<ExchangeOutcome>{ExchangeOutcome::kPortLost});
  EXPECT_EQ(messages, std::vector<std::string>{device.Path() + Text(139) + "\n" +
                                               std::generic_category().message(EIO)});
  // Closed, so the next exchange opens the port again (and says so when it cannot). Not tried
  // here: the system may hand the terminal's name to a new terminal at once.
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.Reading());
}

}  // namespace
