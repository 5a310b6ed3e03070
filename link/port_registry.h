#pragma once

#include <string>
#include <vector>

// How the simulator makes its pseudo-terminal visible in both programs' port lists. Each
// registered port is one small file in the registry folder naming the device path and the
// process that serves it; entries of processes that have ended are skipped and removed.
//
// Folder: the environment variable CORVANE_PORT_DIR, otherwise ${XDG_RUNTIME_DIR:-/tmp} +
// "/corvane-ports" (created on first registration, private to the user).

// Registers `devicePath` (for example "/dev/pts/7") as served by this process. False when the
// entry cannot be written.
bool RegisterSimulatorPort(const std::string& devicePath);

// Removes the entry of `devicePath`, if any.
void UnregisterSimulatorPort(const std::string& devicePath);

// Device paths of the live entries, in no particular order.
std::vector<std::string> RegisteredSimulatorPorts();

// The registry folder in use.
std::string PortRegistryFolder();
