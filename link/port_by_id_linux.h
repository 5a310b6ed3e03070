#pragma once

#include <string>
#include <vector>

// Linux only. The names a USB serial port keeps across replugs: udev links each one from
// /dev/serial/by-id under the adapter's vendor, product and serial number, while ttyUSB0 may
// become ttyUSB1 when the adapter comes back.

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The links in `folder` that lead to one of `ports` (device paths), as paths in `folder`, in the
// folder's order. Links to other devices and dangling ones are left out.
std::vector<std::string> StableNamesOf(const std::string& folder,
                                       const std::vector<std::string>& ports);
