#include "protocol/commands.h"

#include "protocol/line_lists.h"

namespace {

// R[0..5] header, R[6] status, then data, then the two sum bytes.
constexpr std::size_t kDataStart = 7;
constexpr std::size_t kSumSize = 2;

// Per position of the baud list.
constexpr uint32_t kAllowanceTable[kBaudCount] = {3360, 1680, 1000, 480, 160, 140, 60, 60, 60, 60};
// Added to table entries only: position 0 (600) gives 3360 + 70 = 3430 ms, position 8 (115,200)
// gives 60 + 70 = 130 ms.
constexpr uint32_t kAllowanceMargin = 70;
constexpr uint32_t kAllowanceOutsideList = 100;

// Keeps the low 8 bits. For a "count - 1" byte this means 256 becomes 0xFF, but 0 also becomes
// 0xFF (from -1) and 257 becomes 0, so callers must keep counts within 1-256.
uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

int ResultCodeTextId(uint8_t status) {
  if (status >= 0x01 && status <= 0x0F) return 140 + status;
  if (status == 0xE0) return 153;  // as 0x0D, a fatal error
  if (status == 0xFF) return 155;  // as 0x0F, an undefined command
  return 0;
}

// 0x24 is inventory (0x04) plus one slot (0x20). Neither overlaps the two low bits from ReadFlags,
// so adding works like OR: high rate with a single sub-carrier gives 0x26.
uint8_t InventoryFlags(bool highDataRate, bool doubleSubCarrier) {
  return static_cast<uint8_t>(0x24 + ReadFlags(highDataRate, doubleSubCarrier));
}

uint8_t ReadFlags(bool highDataRate, bool doubleSubCarrier) {
  return static_cast<uint8_t>((highDataRate ? 0x02 : 0) + (doubleSubCarrier ? 0x01 : 0));
}

uint8_t WriteFlags(bool option, bool highDataRate, bool doubleSubCarrier) {
  return static_cast<uint8_t>((option ? 0x40 : 0) + ReadFlags(highDataRate, doubleSubCarrier));
}

std::vector<uint8_t> ProtocolSetData(uint8_t protocolNumber) {
  return {kProtocolModeIso15693, protocolNumber};
}

std::vector<uint8_t> RxInputSetData(bool dynamicSwitching, uint8_t inputPath) {
  return {static_cast<uint8_t>(dynamicSwitching ? 1 : 0), inputPath};
}

std::vector<uint8_t> InventoryData(uint8_t flags) { return {flags, kIsoInventory, 0x00}; }

std::vector<uint8_t> ReadSingleBlockData(uint8_t flags, uint8_t block) {
  return {flags, kIsoReadSingleBlock, block};
}

std::vector<uint8_t> ReadMultipleBlocksData(uint8_t flags, uint8_t firstBlock, int blockCount) {
  return {flags, kIsoReadMultipleBlocks, firstBlock, Low(blockCount - 1)};
}

std::vector<uint8_t> WriteSingleBlockData(uint8_t flags, uint8_t block,
                                          std::span<const uint8_t> bytes) {
  std::vector<uint8_t> data{flags, kIsoWriteSingleBlock, block};
  Append(data, bytes);
  return data;
}

// The length of the bytes is not compared with blockCount; the caller must pass exactly the data
// of that many blocks.
std::vector<uint8_t> WriteMultipleBlocksData(uint8_t flags, uint8_t firstBlock, int blockCount,
                                             std::span<const uint8_t> bytes) {
  std::vector<uint8_t> data{flags, kIsoWriteMultipleBlocks, firstBlock, Low(blockCount - 1)};
  Append(data, bytes);
  return data;
}

// The first block goes out as it is, while the two counts and the block size go out reduced by
// one. The defaults of ExtendedBlocks therefore give 3, 0, flags, 0, 0, 0.
std::vector<uint8_t> ExtendedReadData(uint8_t flags, const ExtendedBlocks& blocks) {
  return {Low(blocks.bytesPerBlock - 1),
          0,
          flags,
          Low(blocks.blocksPerCommand - 1),
          Low(blocks.firstBlock),
          Low(blocks.blockCount - 1)};
}

std::vector<uint8_t> ExtendedWriteData(uint8_t flags, const ExtendedBlocks& blocks,
                                       std::span<const uint8_t> bytes) {
  std::vector<uint8_t> data = ExtendedReadData(flags, blocks);
  Append(data, bytes);
  return data;
}

std::vector<uint8_t> SettingReadData(uint8_t settingNumber) { return {settingNumber}; }

std::vector<uint8_t> FirmwareQueryData() { return {0x00}; }

// The order follows the bits of the number: bit 0 selects 1 of 256, bit 1 high rate, bit 2 double
// sub-carrier. Number 6 (binary 110) is high, double, 1 of 4.
std::string_view ProtocolReportName(int protocolNumber) {
  static constexpr std::string_view kNames[kProtocolNumberCount] = {
      "ISO15693_LOW_SINGLE_1_OF_4",  "ISO15693_LOW_SINGLE_1_OF_256",
      "ISO15693_HIGH_SINGLE_1_OF_4", "ISO15693_HIGH_SINGLE_1_OF_256",
      "ISO15693_LOW_DOUBLE_1_OF_4",  "ISO15693_LOW_DOUBLE_1_OF_256",
      "ISO15693_HIGH_DOUBLE_1_OF_4", "ISO15693_HIGH_DOUBLE_1_OF_256"};
  if (protocolNumber < 0 || protocolNumber >= kProtocolNumberCount) return {};
  return kNames[protocolNumber];
}

uint32_t ResponseAllowanceMs(uint32_t baud) { return ResponseAllowanceAtPosition(BaudIndex(baud)); }

uint32_t ResponseAllowanceAtPosition(int baudPosition) {
  if (baudPosition < 0 || baudPosition >= kBaudCount) return kAllowanceOutsideList;
  return kAllowanceTable[baudPosition] + kAllowanceMargin;
}

bool IsAnswerTo(ResponseBytes r, uint8_t requestedId, uint8_t command) {
  return r.size() > 3 && r[0] == requestedId && r[3] == command;
}

// The comparison comes before the subtraction because the sizes are unsigned and a short answer
// would wrap to a huge count. An answer of 11 bytes has 11 - 7 - 2 = 2 data bytes, R[7] and R[8].
std::size_t DataCount(ResponseBytes r) {
  return r.size() > kDataStart + kSumSize ? r.size() - kDataStart - kSumSize : 0;
}

std::optional<uint8_t> ResponseStatus(ResponseBytes r) {
  // The status is only a status when the sum follows it.
  if (r.size() < kDataStart + kSumSize) return std::nullopt;
  // An answer of exactly nine bytes gets here although its DataCount is 0, so a status sent
  // without data can still be read.
  return r[kDataStart - 1];
}

std::optional<uint8_t> DataByte(ResponseBytes r, std::size_t i) {
  if (i >= DataCount(r)) return std::nullopt;
  return r[kDataStart + i];
}

std::vector<uint8_t> DataBytes(ResponseBytes r) {
  const std::size_t count = DataCount(r);
  // Without this return, the iterators below would start past the end of an answer shorter than
  // the header.
  if (count == 0) return {};
  return std::vector<uint8_t>(r.begin() + kDataStart, r.begin() + kDataStart + count);
}

std::optional<uint16_t> PayloadLengthField(ResponseBytes r) {
  if (r.size() < 6) return std::nullopt;
  return static_cast<uint16_t>(r[4] | (r[5] << 8));
}

std::optional<std::string> ReadFirmwareText(ResponseBytes r) {
  const std::size_t count = DataCount(r);
  if (count == 0) return std::nullopt;
  std::string text;
  // d0 is skipped, so an answer holding only d0 gives an empty text, not nullopt.
  for (std::size_t i = 1; i < count; ++i) text.push_back(static_cast<char>(r[kDataStart + i]));
  return text;
}

std::optional<uint8_t> ReadUidCount(ResponseBytes r) { return DataByte(r, 0); }

// Nine bytes are the count in d0 plus the eight of the UID. The count itself is not looked at
// here; ReadUidCount returns it.
std::optional<Uid> ReadUid(ResponseBytes r) {
  if (DataCount(r) < 9) return std::nullopt;
  Uid uid{};
  for (std::size_t i = 0; i < uid.size(); ++i) uid[i] = r[kDataStart + 1 + i];
  return uid;
}

std::string UidText(const Uid& uid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(2 * uid.size(), '0');
  for (std::size_t i = 0; i < uid.size(); ++i) {
    const uint8_t byte = uid[uid.size() - 1 - i];
    text[2 * i] = kHex[byte >> 4];
    text[2 * i + 1] = kHex[byte & 0x0F];
  }
  return text;
}

double ProcessingTimeMs(uint16_t units) { return units * 244.14 / 1000; }

std::optional<double> ReadProcessingTimeMs(ResponseBytes r) {
  if (DataCount(r) < 2) return std::nullopt;
  // Low byte first: d0 = 16 and d1 = 1 make 272 units, about 66.4 ms.
  return ProcessingTimeMs(static_cast<uint16_t>(r[kDataStart] + 256 * r[kDataStart + 1]));
}

std::optional<RssiAnswer> ReadRssiAnswer(ResponseBytes r) {
  if (DataCount(r) < 4) return std::nullopt;
  const uint8_t* d = r.data() + kDataStart;
  return RssiAnswer{d[0], d[1], d[2], d[3]};
}

namespace {

// Data bytes after d1 are ignored, and the meaning of the pair is left to the two readers below.
std::optional<BytePair> ReadFirstPair(ResponseBytes r) {
  if (DataCount(r) < 2) return std::nullopt;
  return BytePair{r[kDataStart], r[kDataStart + 1]};
}

}  // namespace

std::optional<BytePair> ReadProtocolAnswer(ResponseBytes r) { return ReadFirstPair(r); }

std::optional<BytePair> ReadRxInputAnswer(ResponseBytes r) { return ReadFirstPair(r); }

std::optional<uint8_t> ReadSettingEcho(ResponseBytes r) { return DataByte(r, 0); }
