// Windows side of the port helpers: COM1 to COM20 probed by opening them, the RS485 adapter's
// port from the registry.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/comm_port_win32.h"
#include "link/port_discovery.h"

namespace {

// The port probe covers these numbers only; a port above them is never listed.
constexpr int kLastProbedPort = 20;

// Where the system records the adapter (USB vendor 0x110A, product 0x1130): one subkey per
// adapter instance it has seen, plugged in now or not.
constexpr const wchar_t* kAdapterKey = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_110A&PID_1130";
constexpr const wchar_t* kAdapterPortValue = L"COMPortForInterface0000";

std::string ComName(long number) { return "COM" + std::to_string(number); }

// The COM port number an adapter instance was given, or false.
bool InstancePortNumber(HKEY adapters, const std::wstring& instance, DWORD& number) {
  HKEY parameters = nullptr;
  const std::wstring name = instance + L"\\Device Parameters";
  if (RegOpenKeyExW(adapters, name.c_str(), 0, KEY_READ, &parameters) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status = RegQueryValueExW(parameters, kAdapterPortValue, nullptr, &type,
                                          reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(parameters);
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return false;
  number = value;
  return true;
}

}  // namespace

void ListComPorts(std::vector<std::string>& ports) {
  ports.clear();
  for (int n = 1; n <= kLastProbedPort; ++n) {
    const std::string name = ComName(n);
    const HANDLE port = OpenCommPort(name);
    if (port == INVALID_HANDLE_VALUE) continue;
    CloseHandle(port);
    ports.push_back(name);
  }
}

std::string FindAdapterPort(const std::vector<std::string>& ports) {
  HKEY adapters = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdapterKey, 0, KEY_READ, &adapters) != ERROR_SUCCESS) {
    return std::string();
  }
  std::string found;
  for (DWORD index = 0;; ++index) {
    wchar_t instance[256];  // the longest key name the registry allows, and its terminator
    DWORD length = sizeof instance / sizeof instance[0];
    if (RegEnumKeyExW(adapters, index, instance, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    DWORD number = 0;
    if (!InstancePortNumber(adapters, std::wstring(instance, length), number)) continue;
    // An adapter the system remembers but that is not plugged in has no port in the list.
    const std::string name = ComName(static_cast<LONG>(number));
    if (std::find(ports.begin(), ports.end(), name) != ports.end()) {
      found = name;
      break;
    }
  }
  RegCloseKey(adapters);
  return found;
}
