#pragma once

#include <string>
#include <vector>

// How the simulator makes its pseudo-terminal visible in both programs' port lists. Each
// registered port is one small file in the registry folder naming the device path and the
// process that serves it; entries of processes that have ended are skipped and removed.
//
// Folder: the environment variable CORVANE_PORT_DIR, otherwise ${XDG_RUNTIME_DIR:-/tmp} +
// "/corvane-ports" (created on first registration, private to the user).

// Registers `devicePath` (for example "/dev/pts/7") as served by this process. `adapter` names
// the adapter the simulated device hangs behind, the way a USB adapter's serial number does: a
// simulator started again under the same adapter name is that adapter plugged in again, on
// whatever pseudo-terminal it got (empty: none). False when the entry cannot be written.
bool RegisterSimulatorPort(const std::string& devicePath, const std::string& adapter = {});

// Removes the entry of `devicePath`, if any.
void UnregisterSimulatorPort(const std::string& devicePath);

struct RegisteredPort {
  std::string devicePath;
  std::string adapter;  // empty when the simulator named none
};

// The live entries, in no particular order.
std::vector<RegisteredPort> RegisteredSimulatorEntries();
// Their device paths.
std::vector<std::string> RegisteredSimulatorPorts();

// The registry folder in use.
std::string PortRegistryFolder();
