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
// ascending order (numbers compared as numbers). Windows: COM1 to COM20. Linux: ttyUSB*, ttyACM*,
// ttyS* where a UART is really present, and the simulator's registered ports by device path.
void ListComPorts(std::vector<std::string>& ports);

// The order of ListComPorts: ascending, with runs of digits compared as numbers (ttyS2 before
// ttyS10, COM3 before COM12).
bool PortNameLess(const std::string& a, const std::string& b);

// The port of the first present adapter, or an empty text. Only names in `ports` count, so an
// adapter the system remembers but that is not plugged in is skipped. Linux reads the USB vendor
// and product of the tty's USB parent in sysfs (the sysfs root can be moved with the environment
// variable CORVANE_SYSFS_ROOT).
std::string FindAdapterPort(const std::vector<std::string>& ports);
