#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "link/port_registry_platform.h"

namespace {

// Field 22 of /proc/<pid>/stat: the start time of the process in clock ticks since boot. The
// command name (field 2) may hold blanks and parentheses, so fields are counted after the last
// ")". 0 where there is no /proc.
uint64_t StartStampOf(int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return 0;
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // After ")" come field 3 (state) onward; the start time is the 20th of them.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return 0;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

ProcessIdentity CurrentProcessIdentity() {
  ProcessIdentity self;
  self.pid = ::getpid();
  self.startStamp = StartStampOf(self.pid);
  return self;
}

bool ProcessIsAlive(const ProcessIdentity& process) {
  if (process.pid <= 0) return false;
  if (::kill(static_cast<pid_t>(process.pid), 0) != 0 && errno != EPERM) return false;
  // The id may have been handed to a newer process since the entry was written.
  if (process.startStamp != 0) {
    const uint64_t now = StartStampOf(process.pid);
    if (now != 0 && now != process.startStamp) return false;
  }
  return true;
}

bool DevicePresent(const std::string& devicePath) {
  std::error_code ec;
  return std::filesystem::exists(devicePath, ec);
}

std::string DefaultPortRegistryFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = runtime != nullptr && runtime[0] != '\0' ? runtime : "/tmp";
  return base + "/corvane-ports";
}

bool MakePrivateFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  const std::filesystem::path path(folder);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  return errno == EEXIST && std::filesystem::is_directory(folder, ec);
}
