// ListComPorts on Wine: COM ports are whatever the prefix maps, here loopbacks and simulated
// devices at known numbers, one of them above COM20, which is listed once the system lists it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "link/port_discovery.h"
#include "link/serial_transport.h"
#include "test_ports.h"

namespace {

int PortNumber(const std::string& name) { return std::stoi(name.substr(3)); }

constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const wchar_t* kAdapterKey = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_110A&PID_1130";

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

// The ports the system lists (SERIALCOMM) are the test's own while it runs: what Wine's device
// manager entered is put aside and put back afterwards.
class ComPortList : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_ = TestPortList("CORVANE_TEST_ECHO_PORTS");
    if (echo_.empty()) GTEST_SKIP() << kNoPortsHint;
    // The key is volatile, as the whole HARDWARE tree is.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, &serialComm_, nullptr),
              ERROR_SUCCESS);
    for (;;) {
      wchar_t name[256];
      DWORD nameLength = 256;
      wchar_t data[256] = {};
      DWORD dataSize = sizeof data - sizeof data[0];
      if (RegEnumValueW(serialComm_, 0, name, &nameLength, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(data), &dataSize) != ERROR_SUCCESS) {
        break;
      }
      saved_.emplace_back(std::wstring(name, nameLength), std::wstring(data));
      if (RegDeleteValueW(serialComm_, name) != ERROR_SUCCESS) break;
    }
  }

  void TearDown() override {
    if (serialComm_ == nullptr) return;
    for (const wchar_t* name : kOurValues) RegDeleteValueW(serialComm_, name);
    for (const auto& [name, data] : saved_) SetValue(name.c_str(), data.c_str());
    RegCloseKey(serialComm_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdapterKey);
  }

  void SetValue(const wchar_t* name, const wchar_t* port) {
    RegSetValueExW(serialComm_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                   static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
  }

  static constexpr const wchar_t* kOurValues[] = {
      L"\\Device\\CorvaneTest0", L"\\Device\\CorvaneTest1", L"\\Device\\CorvaneTest2"};

  std::vector<std::string> echo_;
  HKEY serialComm_ = nullptr;
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

TEST_F(ComPortList, MappedPortsUpToCom20InNumericOrder) {
  std::vector<std::string> ports = {"stale entry"};
  ListComPorts(ports);
  EXPECT_EQ(ports, ExpectedPorts());
  // The set-up maps one port above COM20 on purpose: unlisted by the system, it is not found.
  EXPECT_TRUE(std::any_of(echo_.begin(), echo_.end(),
                          [](const std::string& port) { return PortNumber(port) > 20; }));
}

// An adapter the system put above COM20 is listed in number order and preselected; a listed port
// that is not there is left out, and one the probe finds too is listed once.
TEST_F(ComPortList, PortsTheSystemListsAboveCom20AreFoundAndPreselected) {
  std::string above;
  for (const std::string& port : echo_) {
    if (PortNumber(port) > 20) above = port;
  }
  ASSERT_FALSE(above.empty());
  const std::wstring aboveName(above.begin(), above.end());
  SetValue(kOurValues[0], aboveName.c_str());
  SetValue(kOurValues[1], L"COM33");
  SetValue(kOurValues[2], L"COM3");

  std::vector<std::string> expected = ExpectedPorts();
  expected.push_back(above);  // the highest number of the set-up
  std::vector<std::string> ports;
  ListComPorts(ports);
  EXPECT_EQ(ports, expected);

  const std::wstring parameters = std::wstring(kAdapterKey) + L"\\7&1A2B3C&0&1\\Device Parameters";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = static_cast<DWORD>(PortNumber(above));
  RegSetValueExW(key, L"COMPortForInterface0000", 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  EXPECT_EQ(FindAdapterPort(ports), above);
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
