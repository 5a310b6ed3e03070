#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The device commands both programs send, their request data, the readers of their answers, the
// result codes, the pairing rule and the response-time allowance.
//
// Answers are read from the decoded response R of the frame codec: R[0] device ID, R[3] command,
// R[4..5] payload length, R[6] status, R[7] on the response data d0, d1, ..., the last two bytes
// the 16-bit sum. Every reader checks the real size of R (the payload length field is not
// trusted) and reports an answer too short for its field as std::nullopt; none reads past the data
// into the sum.

using ResponseBytes = std::span<const uint8_t>;

// Command codes.
inline constexpr uint8_t kCmdProtocolSet = 0x00;
inline constexpr uint8_t kCmdProtocolRead = 0x01;
inline constexpr uint8_t kCmdRxInputSet = 0x04;
inline constexpr uint8_t kCmdRxInputRead = 0x05;
inline constexpr uint8_t kCmdInventory = 0x20;
inline constexpr uint8_t kCmdIsoCommand = 0x21;
inline constexpr uint8_t kCmdExtendedRead = 0x24;
inline constexpr uint8_t kCmdExtendedWrite = 0x25;
inline constexpr uint8_t kCmdSettingRead = 0xA8;
inline constexpr uint8_t kCmdSettingWrite = 0xA9;
inline constexpr uint8_t kCmdRssi = 0xDD;
inline constexpr uint8_t kCmdIdQuery = 0xE0;
inline constexpr uint8_t kCmdIdWrite = 0xE1;
inline constexpr uint8_t kCmdLineSettingsRead = 0xE8;
inline constexpr uint8_t kCmdLineSettingsWrite = 0xE9;
inline constexpr uint8_t kCmdProcessingTime = 0xF1;
inline constexpr uint8_t kCmdFactory = 0xFC;
inline constexpr uint8_t kCmdFirmware = 0xFF;

// The ID query goes to this ID and comes back with it in R[0]; the device's own ID is d0.
inline constexpr uint8_t kBroadcastId = 255;
// Highest ID a device can be given.
inline constexpr uint8_t kMaxDeviceId = 254;

// ISO/IEC 15693-3 command codes carried by 0x20 and 0x21.
inline constexpr uint8_t kIsoInventory = 0x01;
inline constexpr uint8_t kIsoReadSingleBlock = 0x20;
inline constexpr uint8_t kIsoWriteSingleBlock = 0x21;
inline constexpr uint8_t kIsoReadMultipleBlocks = 0x23;
inline constexpr uint8_t kIsoWriteMultipleBlocks = 0x24;

// Protocol mode of 0x00/0x01 (and of setting 17): ISO15693.
inline constexpr uint8_t kProtocolModeIso15693 = 1;
// Protocol numbers 0-7 of 0x00/0x01.
inline constexpr int kProtocolNumberCount = 8;

// ---------------------------------------------------------------------------------------------
// Result codes (status byte R[6]).

inline constexpr uint8_t kStatusSuccess = 0x00;
// Accepted like success in the answers to inventory, block write and block read; d0 decides.
inline constexpr uint8_t kStatusTagCommandAccepted = 0x80;

// The id of a status's "\n(...)" reason text in the setting program's string table (141 to 155),
// so that it follows the language; 0 for success and for codes without a text.
int ResultCodeTextId(uint8_t status);

// Success or 0x80, as the monitoring program takes the answers to inventory and block commands.
constexpr bool IsTagCommandAccepted(uint8_t status) {
  return status == kStatusSuccess || status == kStatusTagCommandAccepted;
}

// ---------------------------------------------------------------------------------------------
// ISO15693 request flags: sub-carrier 0x01 (double), data rate 0x02 (high), inventory 0x04, one
// slot 0x20, option 0x40. The address flag is never set.

uint8_t InventoryFlags(bool highDataRate, bool doubleSubCarrier);           // 0x24 + 2 DR + SC
uint8_t ReadFlags(bool highDataRate, bool doubleSubCarrier);                // 2 DR + SC
uint8_t WriteFlags(bool option, bool highDataRate, bool doubleSubCarrier);  // 64 OPT + 2 DR + SC

// ---------------------------------------------------------------------------------------------
// Request data. Counts and block numbers go into single bytes (low 8 bits); counts are the real
// numbers, the builders write "number - 1" where the command wants it.

// 0x00: mode 1 (ISO15693), protocol number 0-7.
std::vector<uint8_t> ProtocolSetData(uint8_t protocolNumber);
// 0x04: dynamic switching (0 off, 1 on), input path (0 RX_IN1, 1 RX_IN2).
std::vector<uint8_t> RxInputSetData(bool dynamicSwitching, uint8_t inputPath);
// 0x20: flags, 0x01 (Inventory), 0x00 (mask length).
std::vector<uint8_t> InventoryData(uint8_t flags);

// 0x21 carrying Read Single Block: flags, 0x20, block.
std::vector<uint8_t> ReadSingleBlockData(uint8_t flags, uint8_t block);
// 0x21 carrying Read Multiple Blocks: flags, 0x23, first block, count - 1.
std::vector<uint8_t> ReadMultipleBlocksData(uint8_t flags, uint8_t firstBlock, int blockCount);
// 0x21 carrying Write Single Block: flags, 0x21, block, the block's bytes.
std::vector<uint8_t> WriteSingleBlockData(uint8_t flags, uint8_t block,
                                          std::span<const uint8_t> bytes);
// 0x21 carrying Write Multiple Blocks: flags, 0x24, first block, count - 1, the blocks' bytes.
std::vector<uint8_t> WriteMultipleBlocksData(uint8_t flags, uint8_t firstBlock, int blockCount,
                                             std::span<const uint8_t> bytes);

// The block layout of the extended commands 0x24 / 0x25.
struct ExtendedBlocks {
  int bytesPerBlock = 4;     // sent as bytesPerBlock - 1
  int blocksPerCommand = 1;  // ISO15693 blocks per device-side command, sent as n - 1
  int firstBlock = 0;
  int blockCount = 1;  // sent as blockCount - 1
};
// 0x24: b - 1, 0, flags, blocks per command - 1, first block, count - 1.
std::vector<uint8_t> ExtendedReadData(uint8_t flags, const ExtendedBlocks& blocks);
// 0x25: the same six bytes, then the data (bytes per block x count).
std::vector<uint8_t> ExtendedWriteData(uint8_t flags, const ExtendedBlocks& blocks,
                                       std::span<const uint8_t> bytes);

// 0xA8: the setting number.
std::vector<uint8_t> SettingReadData(uint8_t settingNumber);
// 0xFF: q0 = 0.
std::vector<uint8_t> FirmwareQueryData();

// ---------------------------------------------------------------------------------------------
// Protocol numbers 0-7 and the names the monitoring report gives them
// ("ISO15693_LOW_SINGLE_1_OF_4" ...); empty outside 0-7.
std::string_view ProtocolReportName(int protocolNumber);

// ---------------------------------------------------------------------------------------------
// Response-time allowance: table value + 70 ms by the baud rate's position in the list 600 ...
// 230,400.

// A rate not in the list counts as 115,200.
uint32_t ResponseAllowanceMs(uint32_t baud);
// By list position 0-9; a position outside gives 100 ms.
uint32_t ResponseAllowanceAtPosition(int baudPosition);

// ---------------------------------------------------------------------------------------------
// Reading answers.

// The pairing rule: R[0] is the ID the request went to and R[3] its command. The ID query goes to
// 255 and is answered with 255, so the same rule pairs it.
bool IsAnswerTo(ResponseBytes r, uint8_t requestedId, uint8_t command);

// Number of response data bytes (d0 ...): R minus header, status and sum; 0 for a short R.
std::size_t DataCount(ResponseBytes r);
// R[6].
std::optional<uint8_t> ResponseStatus(ResponseBytes r);
// d_i = R[7 + i], only when it is a data byte (not the sum).
std::optional<uint8_t> DataByte(ResponseBytes r, std::size_t i);
// All data bytes d0 ... (empty for a short R).
std::vector<uint8_t> DataBytes(ResponseBytes r);
// Payload length field R[4] + 256 R[5] (status included), as the device wrote it.
std::optional<uint16_t> PayloadLengthField(ResponseBytes r);

// 0xFF: d1 up to the byte before the sum, one character per byte. Needs d0.
std::optional<std::string> ReadFirmwareText(ResponseBytes r);

// 0x20: UID as sent, least significant byte first.
using Uid = std::array<uint8_t, 8>;
// d0, the number of UIDs reported.
std::optional<uint8_t> ReadUidCount(ResponseBytes r);
// d1 .. d8.
std::optional<Uid> ReadUid(ResponseBytes r);
// The display text: most significant byte first, upper-case hex, 16 characters.
std::string UidText(const Uid& uid);

// 0xF1: units of 244.14 us to milliseconds.
double ProcessingTimeMs(uint16_t units);
// d0 + 256 d1 in milliseconds.
std::optional<double> ReadProcessingTimeMs(ResponseBytes r);

// 0xDD.
struct RssiAnswer {
  uint8_t rssi = 0;   // d0
  uint8_t input = 0;  // d1: 0 RX_IN1, otherwise RX_IN2
  uint8_t rssiM = 0;  // d2, reported as RSSI_M
  uint8_t rssiA = 0;  // d3, reported as RSSI_A
  friend bool operator==(const RssiAnswer&, const RssiAnswer&) = default;
};
std::optional<RssiAnswer> ReadRssiAnswer(ResponseBytes r);

// 0x01 (d0 mode, d1 protocol number) and 0x05 (d0 dynamic switching, d1 input path): the two
// bytes d0, d1.
struct BytePair {
  uint8_t first = 0;
  uint8_t second = 0;
  friend bool operator==(const BytePair&, const BytePair&) = default;
};
std::optional<BytePair> ReadProtocolAnswer(ResponseBytes r);
std::optional<BytePair> ReadRxInputAnswer(ResponseBytes r);

// 0xA8 / 0xA9: d0, the echoed setting number.
std::optional<uint8_t> ReadSettingEcho(ResponseBytes r);
