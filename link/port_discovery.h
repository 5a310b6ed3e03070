#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/product_version.h"
#include "link/line_settings.h"

// Small helpers both programs share: the ports present, the RS485 adapter's port, the line
// settings lists of the dialogs, the folder check, the version text and number, integer INI
// writes. Plain functions without state; every failure is absorbed.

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

// Line-settings lists of the dialogs: position -> value for the serial link. Positions out of
// range give 115200, 8, no parity, one stop bit.
inline constexpr int kBaudCount = 10;
inline constexpr int kDataBitsCount = 2;
inline constexpr int kParityCount = 3;
inline constexpr int kStopBitsCount = 2;

// Position of `baud` in the list, or 8 (115,200) when it is not in the list.
int BaudIndex(uint32_t baud);
uint32_t BaudAt(int position);
int DataBitsAt(int position);
int ParityAt(int position);    // OS code: 0 none, 1 odd, 2 even
int StopBitsAt(int position);  // OS code: 0 one, 2 two
// Positions of values in the same lists; a value not in its list takes 1 (8 bits), 0 (none) and
// 0 (one stop bit).
int DataBitsIndex(int dataBits);
int ParityIndex(int parity);
int StopBitsIndex(int stopCode);
// The line settings at list positions.
LineSettings LineSettingsAt(int baud, int dataBits, int parity, int stopBits);

// Display texts of the same positions (the setting program): "115,200", "8", "none", "1", ...
std::string BaudText(int position);
std::string DataBitsText(int position);
std::string ParityText(int position);
std::string StopBitsText(int position);

// True when `folder` exists and is a directory (Windows: or a drive that answers, "D:" or
// "D:\"). One trailing separator is ignored; an empty text is false.
bool IsUsableFolder(const std::string& folder);

// "%d.%d%d" of the product version's a, c and d ("1.27" for 1.0.2.7); empty without a version.
std::string FormatVersionText(const ProductVersion& version);
// a * 100 + c * 10 + d (127 for 1.0.2.7); 0 without a version.
int VersionNumberOf(const ProductVersion& version);

// The same of the running program (CompiledProductVersion of the executable).
std::string VersionText();
int VersionNumber();

// Writes "%d" of `value` to [section] key of the INI file at `path`.
void WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& path);
