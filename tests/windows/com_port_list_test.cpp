// ListComPorts on Wine: COM ports are whatever the prefix maps, here loopbacks and simulated
// devices at known numbers, one of them above COM20.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/port_discovery.h"
#include "link/serial_transport.h"
#include "test_ports.h"

namespace {

int PortNumber(const std::string& name) { return std::stoi(name.substr(3)); }

// Every mapped port up to COM20, in ascending order of number.
std::vector<std::string> ExpectedPorts() {
  std::vector<std::string> ports = TestPortList("CORVANE_TEST_ECHO_PORTS");
  for (const char* variable :
       {"CORVANE_TEST_SIM_PORT", "CORVANE_TEST_BAD_SIM_PORT", "CORVANE_TEST_SLOW_SIM_PORT"}) {
    const std::string port = TestPort(variable);
    if (!port.empty()) ports.push_back(port);
  }
  std::erase_if(ports, [](const std::string& port) { return PortNumber(port) > 20; });
  std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
    return PortNumber(a) < PortNumber(b);
  });
  return ports;
}

class ComPortList : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_ = TestPortList("CORVANE_TEST_ECHO_PORTS");
    if (echo_.empty()) GTEST_SKIP() << kNoPortsHint;
  }
  std::vector<std::string> echo_;
};

TEST_F(ComPortList, MappedPortsUpToCom20InNumericOrder) {
  std::vector<std::string> ports = {"stale entry"};
  ListComPorts(ports);
  EXPECT_EQ(ports, ExpectedPorts());
  // The set-up maps one port above COM20 on purpose: it must not be listed.
  EXPECT_TRUE(std::any_of(echo_.begin(), echo_.end(),
                          [](const std::string& port) { return PortNumber(port) > 20; }));
}

TEST_F(ComPortList, PortHeldOpenIsLeftOut) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineSharesPortsHint;
  const std::string held = ExpectedPorts().front();
  auto port = CreateSerialTransport();
  ASSERT_TRUE(port->Open(held));
  std::vector<std::string> ports;
  ListComPorts(ports);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), held), 0);
  port->Close();
  ListComPorts(ports);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), held), 1);
}

}  // namespace
