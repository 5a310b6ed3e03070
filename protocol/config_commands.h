#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/line_settings.h"
#include "protocol/commands.h"

// The commands that read and change the device's EEPROM configuration: setting read/write
// (0xA8/0xA9) with the setting numbers, the ID query and device-ID write (0xE0/0xE1), the line
// settings read/write (0xE8/0xE9) with their codes, and the three-step factory reset (0xFC).

// ---------------------------------------------------------------------------------------------
// Setting numbers. How each one's value travels is a row of the setting program's table
// (setup/engine/setting_rows.h).

inline constexpr uint8_t kSettingResponseWait = 0;       // response sending: wait time
inline constexpr uint8_t kSettingDummyBytes = 1;         // response sending: dummy bytes
inline constexpr uint8_t kSettingIdleTime = 2;           // response sending: idle time
inline constexpr uint8_t kSettingFlashBytes = 3;         // command receiving: flash bytes
inline constexpr uint8_t kSettingMainTimeout = 4;        // command receiving: main-unit time-out
inline constexpr uint8_t kSettingLineFeedTimeout = 5;    // command receiving: line-feed time-out
inline constexpr uint8_t kSettingProtocol = 17;          // mode, variant
inline constexpr uint8_t kSettingRxInput = 18;           // dynamic switching, input path
inline constexpr uint8_t kSettingRssiSelection = 24;     // 0 "Selected", 1 "Maximum"
inline constexpr uint8_t kSettingLedHoldTime = 28;       // LED result hold time
inline constexpr uint8_t kSettingInventoryTimeout = 32;  // ISO15693 Inventory time-out
inline constexpr uint8_t kSettingCommandTimeout = 33;    // ISO15693 general time-out
inline constexpr uint8_t kSettingEofWait = 34;           // ISO15693 single EOF wait
inline constexpr uint8_t kSettingRfOffTime = 48;         // ISO15693 RF power-off time
inline constexpr uint8_t kSettingRfOnWait = 49;          // ISO15693 wait after RF power-on

// The unsigned values of the setting frames travel low byte first.
uint32_t LowByteFirstValue(std::span<const uint8_t> bytes);
// Appends the `count` low bytes of `value`, least significant first.
void AppendLowByteFirst(std::vector<uint8_t>& out, uint32_t value, int count);

// Status that counts as success in the answer to a read or write of settings 17 and 18.
inline constexpr uint8_t kStatusSettingAccepted = 0xE1;

// Setting 24 texts: "Selected", "Maximum"; empty for other values.
std::string_view RssiSelectionText(uint32_t value);

// ---------------------------------------------------------------------------------------------
// Protocol (setting 17) as (mode, variant) and the 10-position list of the setting program.

inline constexpr int kProtocolListCount = 10;

struct ProtocolSetting {
  uint8_t mode = 0;
  uint8_t variant = 0;
  friend bool operator==(const ProtocolSetting&, const ProtocolSetting&) = default;
};

// 0 -> (0, 0) IDLE; 1-8 -> (1, position - 1); 9 -> (2, 0) ISO14443A. A position outside the list
// gives (0, 0).
ProtocolSetting ProtocolAtPosition(int position);
// Mode 1 with variant 0-7 -> variant + 1; mode 2 -> 9; anything else -> 0.
int ProtocolPositionOf(ProtocolSetting protocol);
// "IDLE", "ISO15693, low, single 1/4", ... "ISO14443A, 106kbps"; empty outside 0-9.
std::string_view ProtocolListText(int position);

// ---------------------------------------------------------------------------------------------
// Line-settings codes of 0xE8 / 0xE9.

struct LineCodes {
  uint8_t baud = 4;      // 0xE9 code table; 0xE8 reads more codes as 115,200
  uint8_t dataBits = 1;  // 0 = 7 bits, 1 = 8 bits
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even
  uint8_t stopBits = 0;  // 0 one, 1 two
  friend bool operator==(const LineCodes&, const LineCodes&) = default;
};

// 0xE8 decoding: 12-16 -> 600 ... 9,600, 1-5 -> 19,200 ... 230,400, every other code 115,200.
uint32_t BaudRateOfCode(uint8_t code);
// The same as a position of the baud list (0 = 600 ... 9 = 230,400); other codes give 8.
int BaudPositionOfCode(uint8_t code);
// 0xE9 encoding: 600 -> 12 ... 9,600 -> 16, 19,200 -> 1 ... 230,400 -> 5. A rate not in the list
// is taken as 115,200 (code 4).
uint8_t BaudCodeOfRate(uint32_t baud);
// By list position 0-9; a position outside gives code 4 (115,200).
uint8_t BaudCodeAtPosition(int baudPosition);

// Codes to values (out-of-range codes: 8 bits, no parity, one stop bit).
int DataBitsOfCode(uint8_t code);  // 7 or 8
int ParityOfCode(uint8_t code);    // 0 none, 1 odd, 2 even (the OS code of LineSettings)
int StopBitsOfCode(uint8_t code);  // 1 or 2 (a count, not the OS code)

// Codes to list positions of the line-settings lists (data bits 0 = 7, 1 = 8; parity 0-2; stop
// bits 0 = one, 1 = two). A code outside its list gives the position of the value the link uses
// for it (8 bits, no parity, one stop bit), never the code itself.
struct LinePositions {
  int baud = 8;
  int dataBits = 1;
  int parity = 0;
  int stopBits = 0;
  friend bool operator==(const LinePositions&, const LinePositions&) = default;
};
LinePositions LinePositionsOfCodes(const LineCodes& codes);
// True when every code of `codes` is one of its list's (the baud code reads as 115,200 anyway).
bool LineCodesInLists(const LineCodes& codes);

// Whole line settings: codes <-> the serial-API values of LineSettings.
LineSettings LineSettingsOfCodes(const LineCodes& codes);
LineCodes LineCodesOf(const LineSettings& line);

// 0xE8 answer: d0-d3 the codes, d4 d5 the bytes a following 0xE9 must echo.
struct LineSettingsAnswer {
  LineCodes codes;
  bool hasEcho = false;  // d4 and d5 were present
  uint8_t echo1 = 0;     // d4
  uint8_t echo2 = 0;     // d5
};
// Needs d0-d3; d4, d5 are taken when present.
std::optional<LineSettingsAnswer> ReadLineSettingsAnswer(ResponseBytes r);
// 0xE9 answer: d0-d3, the codes now stored.
std::optional<LineCodes> ReadLineCodes(ResponseBytes r);
// 0xE9: the four codes, then echo1 (d4), echo2 (d5) of the preceding 0xE8 answer.
std::vector<uint8_t> LineSettingsWriteData(const LineCodes& codes, uint8_t echo1, uint8_t echo2);

// ---------------------------------------------------------------------------------------------
// ID query 0xE0 (to kBroadcastId) and device-ID write 0xE1.

struct IdQueryAnswer {
  uint8_t deviceId = 0;  // d0
  bool hasEcho = false;  // d1 and d2 were present
  uint8_t echo1 = 0;     // d1
  uint8_t echo2 = 0;     // d2
};
// Needs d0; d1, d2 are taken when present.
std::optional<IdQueryAnswer> ReadIdQueryAnswer(ResponseBytes r);
// 0xE1: new ID, echo1 (d1), echo2 (d2) of the preceding 0xE0 answer. Its answer's d0 is the ID
// now stored (DataByte(r, 0)); R[0] still carries the old ID.
std::vector<uint8_t> IdWriteData(uint8_t newId, uint8_t echo1, uint8_t echo2);

// ---------------------------------------------------------------------------------------------
// Factory settings 0xFC, three frames.

inline constexpr uint8_t kFactoryStepStart = 0;
inline constexpr uint8_t kFactoryStepConfirm = 1;
inline constexpr uint8_t kFactoryStepExecute = 255;
// The last step waits this many times the usual response time.
inline constexpr uint32_t kFactoryExecuteAllowanceFactor = 10;

// Step 0: [0].
std::vector<uint8_t> FactoryStartData();
// Step 1: [1, t1 ... tn] with the bytes of the step-0 answer after its d0, unchanged.
std::vector<uint8_t> FactoryConfirmData(std::span<const uint8_t> tokens);
// Step 2: [255].
std::vector<uint8_t> FactoryExecuteData();

struct FactoryAnswer {
  uint8_t step = 0;             // d0, the step echoed
  std::vector<uint8_t> tokens;  // d1 ... (t1 ... tn of the step-0 answer)
};
// Needs d0.
std::optional<FactoryAnswer> ReadFactoryAnswer(ResponseBytes r);

// The line a device is at after a factory reset: ID 0, 115,200 bit/s, 8 data bits, no parity,
// one stop bit.
inline constexpr uint8_t kFactoryDeviceId = 0;
inline constexpr LineSettings kFactoryLineSettings{};
