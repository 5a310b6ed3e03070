// Linux side of the port helpers: serial devices under /dev and their stable names, the
// simulator's registered pseudo-terminals, the adapter's USB identity in sysfs.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "link/port_by_id_linux.h"
#include "link/port_discovery.h"
#include "link/port_identity.h"
#include "link/port_registry.h"
#include "link/serial_transport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDevPrefix = "/dev/";

fs::path SysfsRoot() {
  const char* root = std::getenv("CORVANE_SYSFS_ROOT");
  return root != nullptr && root[0] != '\0' ? fs::path(root) : fs::path("/sys");
}

bool HasSerialPrefix(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The kernel creates a ttyS node for every possible 8250 line, wired or not; sysfs tells the
// UART type of each, 0 where there is none. Opening such a node succeeds, so the probe alone
// cannot tell.
bool UartPresent(const std::string& name) {
  std::ifstream in(SysfsRoot() / "class" / "tty" / name / "type");
  int type = 0;
  return static_cast<bool>(in >> type) && type != 0;
}

bool CanOpen(const std::string& port) {
  auto transport = CreateSerialTransport();
  if (!transport->Open(port)) return false;
  transport->Close();
  return true;
}

std::string ReadTrimmed(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  in >> text;
  return text;
}

bool HexEquals(const std::string& text, uint16_t value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
  return end != nullptr && *end == '\0' && parsed == value;
}

// Walks from the tty's device up to the USB device that carries idVendor and idProduct.
bool IsAdapterTty(const fs::path& root, const std::string& tty) {
  std::error_code ec;
  fs::path dir = fs::canonical(root / "class" / "tty" / tty / "device", ec);
  if (ec) return false;
  const fs::path top = fs::canonical(root, ec);
  if (ec) return false;
  for (int depth = 0; depth < 16 && !dir.empty() && dir != top && dir != dir.root_path(); ++depth) {
    const std::string vendor = ReadTrimmed(dir / "idVendor");
    if (!vendor.empty()) {
      return HexEquals(vendor, kAdapterVendorId) &&
             HexEquals(ReadTrimmed(dir / "idProduct"), kAdapterProductId);
    }
    dir = dir.parent_path();
  }
  return false;
}

// The device a port name leads to: a link of /dev/serial/by-id resolved, others as they are.
fs::path DeviceOf(const std::string& port) {
  const fs::path path = PortFromName(port);
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return ec ? path : target;
}

}  // namespace

std::vector<std::string> StableNamesOf(const std::string& folder,
                                       const std::vector<std::string>& ports) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code linkError;
    const fs::path target = fs::canonical(entry.path(), linkError);
    if (linkError) continue;
    // Compared by path: the file system cannot compare device nodes themselves.
    for (const std::string& port : ports) {
      std::error_code portError;
      if (fs::canonical(port, portError) == target && !portError) {
        names.push_back(entry.path().string());
        break;
      }
    }
  }
  return names;
}

void ListComPorts(std::vector<std::string>& ports) {
  ports.clear();
  std::vector<std::string> candidates;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (HasSerialPrefix(name, "ttyUSB") || HasSerialPrefix(name, "ttyACM")) {
      candidates.push_back(kDevPrefix + name);
    } else if (HasSerialPrefix(name, "ttyS") && UartPresent(name)) {
      candidates.push_back(kDevPrefix + name);
    }
  }
  for (const std::string& path : RegisteredSimulatorPorts()) candidates.push_back(path);

  std::sort(candidates.begin(), candidates.end(), PortNameLess);
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (const std::string& name : candidates) {
    if (CanOpen(name)) ports.push_back(name);
  }
  // A stable name is the same port again: it is offered when its port could be opened.
  for (std::string& name : StableNamesOf(kSerialByIdFolder, ports)) ports.push_back(name);
  std::sort(ports.begin(), ports.end(), PortNameLess);
}

std::string PortDisplayName(const std::string& port) {
  const std::string prefix = kDevPrefix;
  if (port.size() > prefix.size() && port.compare(0, prefix.size(), prefix) == 0) {
    return port.substr(prefix.size());
  }
  return port;
}

std::string PortFromName(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::string port = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  return port[0] == '/' ? port : kDevPrefix + port;
}

std::string FindAdapterPort(const std::vector<std::string>& ports) {
  const fs::path root = SysfsRoot();
  for (const std::string& port : ports) {
    // sysfs knows the tty by its node name: "ttyUSB0" for "ttyUSB0", "/dev/ttyUSB0" or a
    // stable name that leads there.
    const std::string tty = DeviceOf(port).filename().string();
    if (!tty.empty() && IsAdapterTty(root, tty)) return port;
  }
  return std::string();
}

PortIdentity IdentifyPort(const std::string& port) {
  PortIdentity identity;
  identity.port = port;
  identity.stableNames = StableNamesOf(kSerialByIdFolder, {PortFromName(port)});
  const std::string device = DeviceOf(port).string();
  for (const RegisteredPort& entry : RegisteredSimulatorEntries()) {
    if (entry.devicePath == device && !entry.adapter.empty()) identity.adapter = entry.adapter;
  }
  return identity;
}

std::string ReturnedPort(const PortIdentity& identity) {
  if (!identity.adapter.empty()) {
    for (const RegisteredPort& entry : RegisteredSimulatorEntries()) {
      if (entry.adapter == identity.adapter) return entry.devicePath;
    }
  }
  for (const std::string& name : identity.stableNames) {
    // udev removes the link with the device and makes it again, to the new node, on the replug.
    std::error_code ec;
    const fs::path target = fs::canonical(name, ec);
    if (!ec) return target.string();
  }
  if (identity.Known()) return std::string();
  std::error_code ec;
  return fs::exists(PortFromName(identity.port), ec) ? identity.port : std::string();
}
