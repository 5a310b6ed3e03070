/*
 * Keeps a registry of simulator ports as small key=value text files in one folder, which
 * registering, unregistering and listing each look up anew. Registering writes the path, process
 * id, start stamp and optional adapter to a temporary file, then renames it into place. Listing
 * reads the entries back, deletes those whose process or device has gone and returns the rest, so
 * a mere query can change the folder.
 */
#include "link/port_registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/port_registry_platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntrySuffix = ".port";

// Folder names are UTF-8 everywhere in this system; Windows would read a narrow path in the ANSI
// code page otherwise.
fs::path PathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// One file per device path; its name is the path with separators replaced, so registering the
// same path again replaces the entry.
fs::path EntryPath(const std::string& folder, const std::string& devicePath) {
  std::string name;
  for (char c : devicePath) {
    // For example, /dev/pts/7 is stored as _dev_pts_7.port.
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-' || c == '.';
    name.push_back(plain ? c : '_');
  }
  return PathFromUtf8(folder) / (name + kEntrySuffix);
}

struct Entry {
  std::string devicePath;
  std::string adapter;
  ProcessIdentity process;
};

// Succeeds only with a non-empty path and a positive pid; start and adapter may be missing. Lines
// without '=' and unknown keys are skipped.
bool ReadEntry(const fs::path& file, Entry& entry) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool havePath = false;
  bool havePid = false;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Split at the first '=', so a value may itself contain one.
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "path") {
      entry.devicePath = value;
      havePath = !value.empty();
    } else if (key == "pid") {
      entry.process.pid = std::strtoll(value.c_str(), nullptr, 10);
      // Text that is not a number parses as 0 and is refused here.
      havePid = entry.process.pid > 0;
    } else if (key == "adapter") {
      entry.adapter = value;
    } else if (key == "start") {
      entry.process.startStamp = std::strtoull(value.c_str(), nullptr, 10);
    }
  }
  return havePath && havePid;
}

}  // namespace

std::string PortRegistryFolder() {
  const char* dir = std::getenv("CORVANE_PORT_DIR");
  if (dir != nullptr && dir[0] != '\0') return dir;
  return DefaultPortRegistryFolder();
}

bool RegisterSimulatorPort(const std::string& devicePath, const std::string& adapter) {
  // A line break in the adapter would start a new line that ReadEntry could take for another key.
  if (devicePath.empty() || adapter.find_first_of("\r\n") != std::string::npos) return false;
  const std::string folder = PortRegistryFolder();
  if (!MakePrivateFolder(folder)) return false;
  const ProcessIdentity self = CurrentProcessIdentity();
  const fs::path target = EntryPath(folder, devicePath);
  // Written beside the entry and renamed over it, so a reader never sees half an entry.
  fs::path temp = target;
  // The pid keeps processes off each other's temporary file, and the extension becomes .tmp plus
  // the pid, which the listing skips.
  temp += ".tmp" + std::to_string(self.pid);
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    out << "path=" << devicePath << "\npid=" << self.pid << "\nstart=" << self.startStamp << "\n";
    if (!adapter.empty()) out << "adapter=" << adapter << "\n";
    // Flushing here brings out a write error before the rename can replace a good entry.
    if (!out.flush()) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  // The block above has closed the stream; Windows may refuse to rename a file that is still open.
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void UnregisterSimulatorPort(const std::string& devicePath) {
  std::error_code ec;
  // The error is dropped, so removing an entry that is already gone does nothing.
  fs::remove(EntryPath(PortRegistryFolder(), devicePath), ec);
}

std::vector<RegisteredPort> RegisteredSimulatorEntries() {
  std::vector<RegisteredPort> ports;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(PortRegistryFolder()), ec);
  // A folder that does not exist yet simply means no ports.
  if (ec) return ports;
  for (const fs::directory_entry& file : it) {
    if (file.path().extension() != kEntrySuffix) continue;
    Entry entry;
    if (!ReadEntry(file.path(), entry)) continue;  // maybe being written; not ours to remove
    if (!ProcessIsAlive(entry.process) || !DevicePresent(entry.devicePath)) {
      std::error_code removeError;
      fs::remove(file.path(), removeError);  // stale: its simulator has gone
      continue;
    }
    ports.push_back({entry.devicePath, entry.adapter});
  }
  return ports;
}

std::vector<std::string> RegisteredSimulatorPorts() {
  std::vector<std::string> paths;
  for (RegisteredPort& port : RegisteredSimulatorEntries()) {
    paths.push_back(std::move(port.devicePath));
  }
  return paths;
}
