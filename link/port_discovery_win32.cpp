// Windows side of the port helpers: COM1 to COM20 probed by opening them, beside every port the
// system lists; the RS485 adapter's port from the registry.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/wide_text_win32.h"
#include "link/comm_port_win32.h"
#include "link/port_discovery.h"
#include "link/port_identity.h"

namespace {

// Probed by number whether the system lists them or not.
constexpr int kLastProbedPort = 20;

// Where the serial drivers enter the ports they serve: one value per port, its data the port's
// name ("COM23"). Numbers above the probed range (an adapter the system put on COM23) are found
// here only.
constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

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

// The port names of SERIALCOMM; none when the key is missing (no serial driver loaded).
std::vector<std::string> SystemListedPorts() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t valueName[16384];  // the longest value name the registry allows
    DWORD nameLength = sizeof valueName / sizeof valueName[0];
    wchar_t data[256];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &dataSize);
    if (status == ERROR_MORE_DATA) continue;  // no port name is that long
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    // The data need not end with its terminator.
    std::wstring name(data, dataSize / sizeof(wchar_t));
    while (!name.empty() && name.back() == L'\0') name.pop_back();
    if (!name.empty()) names.push_back(NarrowUtf8(name));
  }
  RegCloseKey(key);
  return names;
}

bool CanOpen(const std::string& name) {
  const HANDLE port = OpenCommPort(name);
  if (port == INVALID_HANDLE_VALUE) return false;
  CloseHandle(port);
  return true;
}

}  // namespace

std::string PortDisplayName(const std::string& port) { return port; }

std::string PortFromName(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  std::string port = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  // The device-path prefix is the link's to add.
  if (port.rfind("\\\\.\\", 0) == 0) port.erase(0, 4);
  return port;
}

void ListComPorts(std::vector<std::string>& ports) {
  ports.clear();
  std::vector<std::string> candidates;
  for (int n = 1; n <= kLastProbedPort; ++n) candidates.push_back(ComName(n));
  for (std::string& name : SystemListedPorts()) {
    // The same port may be listed in another letter case than the probe's name.
    const bool known = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& c) {
      return CompareStringOrdinal(WidenUtf8(c).c_str(), -1, WidenUtf8(name).c_str(), -1, TRUE) ==
             CSTR_EQUAL;
    });
    if (!known) candidates.push_back(std::move(name));
  }
  std::sort(candidates.begin(), candidates.end(), PortNameLess);
  // Each one is probed as SerialLink opens it: a port another program holds is left out.
  for (const std::string& name : candidates) {
    if (CanOpen(name)) ports.push_back(name);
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

PortIdentity IdentifyPort(const std::string& port) {
  PortIdentity identity;
  identity.port = port;
  HKEY adapters = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdapterKey, 0, KEY_READ, &adapters) != ERROR_SUCCESS) {
    return identity;
  }
  const std::wstring wanted = WidenUtf8(PortFromName(port));
  for (DWORD index = 0;; ++index) {
    wchar_t instance[256];
    DWORD length = sizeof instance / sizeof instance[0];
    if (RegEnumKeyExW(adapters, index, instance, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    DWORD number = 0;
    const std::wstring name(instance, length);
    if (!InstancePortNumber(adapters, name, number)) continue;
    if (CompareStringOrdinal(WidenUtf8(ComName(static_cast<LONG>(number))).c_str(), -1,
                             wanted.c_str(), -1, TRUE) == CSTR_EQUAL) {
      identity.adapter = NarrowUtf8(name);
      break;
    }
  }
  RegCloseKey(adapters);
  return identity;
}

// The system keeps an adapter instance's subkey while it is unplugged, so the name it gives is
// the one the adapter will have; whether it is there is the open's to find out.
std::string ReturnedPort(const PortIdentity& identity) {
  if (identity.adapter.empty()) return identity.port;
  HKEY adapters = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdapterKey, 0, KEY_READ, &adapters) != ERROR_SUCCESS) {
    return std::string();
  }
  DWORD number = 0;
  const bool found = InstancePortNumber(adapters, WidenUtf8(identity.adapter), number);
  RegCloseKey(adapters);
  return found ? ComName(static_cast<LONG>(number)) : std::string();
}
