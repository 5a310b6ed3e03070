#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "link/port_discovery.h"

namespace {

constexpr const wchar_t* kAdapterKey = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_110A&PID_1130";

// Writes the adapter's key into the registry as the system leaves it for each adapter it has
// seen, and removes it again. The program runs as administrator under Wine, so HKLM is writable.
class AdapterRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdapterKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdapterKey); }

  // An adapter instance with its Device Parameters subkey and, when `port` > 0, its port number.
  void AddInstance(const std::wstring& instance, DWORD port) {
    const std::wstring name = std::wstring(kAdapterKey) + L"\\" + instance + L"\\Device Parameters";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (port > 0) {
      EXPECT_EQ(RegSetValueExW(key, L"COMPortForInterface0000", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&port), sizeof port),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }

  void AddTextValue(const std::wstring& instance, const wchar_t* text) {
    const std::wstring name = std::wstring(kAdapterKey) + L"\\" + instance + L"\\Device Parameters";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"COMPortForInterface0000", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
};

const std::vector<std::string> kPresent = {"COM3", "COM12"};

}  // namespace

TEST_F(AdapterRegistry, NoKeyNoPort) { EXPECT_EQ(FindAdapterPort(kPresent), ""); }

TEST_F(AdapterRegistry, PresentAdapter) {
  AddInstance(L"6&2C8E4F1&0&2", 12);
  EXPECT_EQ(FindAdapterPort(kPresent), "COM12");
}

TEST_F(AdapterRegistry, AdapterRememberedButAbsent) {
  AddInstance(L"6&2C8E4F1&0&2", 7);
  EXPECT_EQ(FindAdapterPort(kPresent), "");
  EXPECT_EQ(FindAdapterPort({}), "");
}

// Instances without a usable port number are skipped, an absent one too; the first present one
// in enumeration order wins.
TEST_F(AdapterRegistry, FirstPresentInstanceWins) {
  AddInstance(L"1", 0);      // Device Parameters without the value
  AddTextValue(L"2", L"3");  // the value, but not as a number
  AddInstance(L"3", 7);      // remembered, not plugged in
  AddInstance(L"4", 3);      // present
  AddInstance(L"5", 12);     // present too, but later
  EXPECT_EQ(FindAdapterPort(kPresent), "COM3");
}

TEST_F(AdapterRegistry, InstanceWithoutDeviceParameters) {
  HKEY key = nullptr;
  const std::wstring name = std::wstring(kAdapterKey) + L"\\bare";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  AddInstance(L"later", 3);
  EXPECT_EQ(FindAdapterPort(kPresent), "COM3");
}
