#pragma once

#include <cstdint>
#include <string>

// The platform parts of the port registry (port_registry_linux.cpp, port_registry_win32.cpp).

// Which process is which, robust against a process id being reused: the id plus the moment the
// process started (0 when the platform cannot tell).
struct ProcessIdentity {
  int64_t pid = 0;
  uint64_t startStamp = 0;
};

ProcessIdentity CurrentProcessIdentity();
bool ProcessIsAlive(const ProcessIdentity& process);

// False when the registered device has certainly gone (a pseudo-terminal closed by its server).
bool DevicePresent(const std::string& devicePath);

// The registry folder when CORVANE_PORT_DIR is not set.
std::string DefaultPortRegistryFolder();
// Creates `folder` (and its parents) if missing, accessible to the user only. False on failure.
bool MakePrivateFolder(const std::string& folder);
