// The monitoring run as the console runner holds it (event loop, real serial link) against the
// simulated device on a pseudo-terminal whose device end goes away mid-run.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/sequencer.h"
#include "monitor/engine/startup_load.h"
#include "monitor_test_support.h"
#include "tests/sim/vanishing_device.h"

namespace {

class PortLostRun : public MonitorTexts {};

TEST_F(PortLostRun, EndsAsACommunicationFailureNamingThePortAndTheLinkStopsReading) {
  VanishingDevice device;
  ASSERT_TRUE(device.ok());
  const std::string port = device.Path();
  RealTimeHost rt;
  EventLoop& loop = rt.loop;
  ConsoleHost& host = rt.host;
  std::vector<std::string>& messages = rt.messages;
  RecordingView view;
  MonitorSettings settings;
  settings.name = port;
  settings.nextWait = 0;
  DebugSwitches debug;
  SerialLink link(kMonitorPartialLinePauseMs);
  TestSequencer seq(host, link, view, settings, debug);
  host.onTimer = [&seq](int id) { seq.OnTimer(id); };
  ASSERT_TRUE(link.Open(port, LineOf(settings), [&loop, &seq](LinkNotification n) {
    loop.Post([&seq, n = std::move(n)] { seq.OnResponse(n); });
  }));
  seq.SetCountText("100000");
  seq.OnButton(ctl::kStart);
  ASSERT_TRUE(loop.RunUntil([&] { return seq.Store().Records().size() >= 2; }, 60000));

  device.Vanish();
  ASSERT_TRUE(loop.RunUntil([&] { return seq.RunState() == RunStateValue::kIdle; }, 60000));
  // The system's word for the hung-up terminal follows on a line of its own.
  EXPECT_EQ(messages, std::vector<std::string>{port + LoadText(str::kPortLost) + "\n" +
                                               std::generic_category().message(EIO)});
  EXPECT_FALSE(link.Reading());                 // nothing waits on the dead port any more
  EXPECT_GE(seq.Store().Records().size(), 2u);  // the cycles done are kept for the report
  EXPECT_FALSE(view.Enabled(ctl::kStop));
  link.Close();
  EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
