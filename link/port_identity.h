#pragma once

#include <string>
#include <vector>

// What a port is known by when it comes back after a USB drop. An adapter plugged in again may get
// another name (ttyUSB0 becomes ttyUSB1, a restarted simulator gets another pseudo-terminal), so
// what stays the same is noted while the port is there, and looked up again once it has gone.

struct PortIdentity {
  std::string port;  // the name it was opened under
  // Linux: the /dev/serial/by-id links that led to it (they carry the adapter's serial number).
  std::vector<std::string> stableNames;
  // The adapter instance behind it: Windows, the subkey of the USB adapter in the system's
  // registry; Linux, the adapter name a simulator registered its pseudo-terminal under.
  std::string adapter;

  // Whether anything but the name is known.
  bool Known() const { return !stableNames.empty() || !adapter.empty(); }
};

// Notes the identity of `port`, which must be present now (call it while the port is open).
PortIdentity IdentifyPort(const std::string& port);

// The name under which the port of `identity` is present again, or an empty text. Where more
// than the name is known, that decides (the same adapter under whatever name it has now, so
// another device that took the old name is never opened by mistake); otherwise the same name.
// Linux looks for the device itself; Windows gives the name the system keeps for the adapter,
// plugged in or not. Whether the port opens is for the caller to try.
std::string ReturnedPort(const PortIdentity& identity);
