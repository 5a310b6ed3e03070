#pragma once

#include <cstdint>
#include <string>

#include "link/line_settings.h"

// The line-settings lists: position -> value for the serial link, and the texts the setting
// program shows for them. The baud list is also the order of the device's baud codes and of the
// response allowances. Positions out of range give 115200, 8, no parity, one stop bit.
inline constexpr int kBaudCount = 10;
inline constexpr int kDataBitsCount = 2;
inline constexpr int kParityCount = 3;
inline constexpr int kStopBitsCount = 2;

inline constexpr uint32_t kBaudList[kBaudCount] = {600,   1200,  2400,  4800,   9600,
                                                   19200, 38400, 57600, 115200, 230400};
inline constexpr int kBaudPosition115200 = 8;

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
