// Windows parts of the port registry. A simulator here serves a real (or virtual) COM port, whose
// name is no file path: presence is left to the probe of ListComPorts.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/wide_text_win32.h"
#include "link/port_registry_platform.h"

namespace {

uint64_t CreationStamp(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

ProcessIdentity CurrentProcessIdentity() {
  ProcessIdentity self;
  self.pid = static_cast<int64_t>(GetCurrentProcessId());
  self.startStamp = CreationStamp(GetCurrentProcess());
  return self;
}

bool ProcessIsAlive(const ProcessIdentity& process) {
  if (process.pid <= 0) return false;
  const HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process.pid));
  // A process of another user may refuse to be looked at; it is there all the same.
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool alive = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
  // The id may have been handed to a newer process since the entry was written.
  if (alive && process.startStamp != 0) {
    const uint64_t now = CreationStamp(handle);
    if (now != 0 && now != process.startStamp) alive = false;
  }
  CloseHandle(handle);
  return alive;
}

bool DevicePresent(const std::string&) { return true; }

std::string DefaultPortRegistryFolder() {
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  std::filesystem::path folder;
  if (base != nullptr && base[0] != L'\0') {
    folder = std::filesystem::path(base);
  } else {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec);
  }
  return NarrowUtf8((folder / L"corvane-ports").wstring());
}

bool MakePrivateFolder(const std::string& folder) {
  // A folder below the user's profile is private to the user already.
  std::error_code ec;
  const std::filesystem::path path(WidenUtf8(folder));
  if (std::filesystem::is_directory(path, ec)) return true;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}
