#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Port discovery both programs share: the serial ports present and the RS485 adapter's port.
// Plain functions without state; every failure is absorbed.

// USB identity of the RS485 adapter.
inline constexpr uint16_t kAdapterVendorId = 0x110A;
inline constexpr uint16_t kAdapterProductId = 0x1130;

// Fills `ports` with the names of the serial ports that can be opened right now, each probed by
// opening it exactly as SerialLink::Open does (so a port held by another program is left out), in
// ascending order (numbers compared as numbers). Windows: COM1 to COM20, and every port the
// system lists (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), COM23 as well. Linux, by device path:
// /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* where a UART is really present, the simulator's
// registered ports, and the names under /dev/serial/by-id of the USB ports among them (the same
// port, named the same after it is plugged in again).
void ListComPorts(std::vector<std::string>& ports);

// What a port box shows of a port of ListComPorts: Linux leaves out the "/dev/" of a device path
// (pts/7, ttyUSB0, serial/by-id/usb-...), so that names fit the box; Windows shows COM names as
// they are.
std::string PortDisplayName(const std::string& port);

// The port a name stands for, as typed into a port box or read from a file, in the form
// ListComPorts lists it: without blanks around it; Linux: a name without a leading "/" lies under
// /dev (ttyUSB0 and pts/7 are /dev/ttyUSB0 and /dev/pts/7); Windows: without a "\\.\" in
// front. Empty for a blank name.
std::string PortFromName(const std::string& name);

// The order of ListComPorts: ascending, with runs of digits compared as numbers (ttyS2 before
// ttyS10, COM3 before COM12).
bool PortNameLess(const std::string& a, const std::string& b);

// The port of the first present adapter, or an empty text. Only names in `ports` count, so an
// adapter the system remembers but that is not plugged in is skipped. Linux reads the USB vendor
// and product of the tty's USB parent in sysfs (the sysfs root can be moved with the environment
// variable CORVANE_SYSFS_ROOT).
std::string FindAdapterPort(const std::vector<std::string>& ports);
