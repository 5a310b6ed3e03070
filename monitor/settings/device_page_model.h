#pragma once

#include <string>
#include <vector>

#include "link/port_selection.h"

class Host;
struct SettingsWorkingCopy;

// Controls of the device page.
namespace device_ids {
inline constexpr int kPort = 1000;
inline constexpr int kBaud = 1001;
inline constexpr int kDataBits = 1002;
inline constexpr int kParity = 1003;
inline constexpr int kStopBits = 1004;
inline constexpr int kDeviceId = 1005;
inline constexpr int kProtocol = 1006;
inline constexpr int kRxInput = 1034;
inline constexpr int kRxInputAuto = 1035;
inline constexpr int kLowBaud = 1064;
inline constexpr int kSearchButton = 1065;
inline constexpr int kSearchStatus = 1082;
}  // namespace device_ids

// The fields bound to the device page's controls. List positions are -1 when the list shows no
// selection (a value from a file beyond the list).
struct DevicePageFields {
  std::string portName;
  int baud = 8;
  int dataBits = 1;
  int parity = 0;
  int stopBits = 0;
  int id = 0;
  int rxInput = 0;
  int rxInputAuto = 0;
  int protocol = 2;
  bool lowBaud = false;
};

// The port list when the page opens: InitialPortSelection (link/port_selection.h).
// When the pages are filled: the first entry that begins with `name`, letters compared without
// regard to case; `current` when `name` is empty or no entry begins with it.
int PrefixPortSelection(const std::vector<std::string>& ports, const std::string& name,
                        int current);

enum class DeviceIdCheck { kOk, kNotInteger, kOutOfRange };
// The device-ID edit's text (any characters may be typed) as an ID 0 to 254.
DeviceIdCheck ConvertDeviceId(const std::string& text, int& id);
// Shows the message of a failed check, captioned with `caption` (the program's file name).
void ShowDeviceIdMessage(DeviceIdCheck check, const std::string& caption, Host& host);
// The message of an ID outside 0 to 254.
std::string DeviceIdRangeText();

// Working copy -> page fields (the positions as they stand) and back: the collect takes the
// positions and derives the values from them (positions outside the lists give 115,200 bit/s,
// 8 bits, no parity, one stop bit).
void FillDevicePage(const SettingsWorkingCopy& copy, DevicePageFields& page);
void CollectDevicePage(const DevicePageFields& page, SettingsWorkingCopy& copy);

// A list position to show: -1 (no selection) when it is outside a list of `count` items.
int ListPositionOrNone(int position, int count);

// Item texts of the device page's lists.
const std::vector<std::string>& BaudListTexts();
const std::vector<std::string>& ProtocolListTexts();
