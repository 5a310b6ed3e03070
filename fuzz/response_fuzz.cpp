// Response validation and decoding: any received line, and any response a device could build.
//
// The first input byte chooses the mode:
// - even: the rest is one received line, as the read thread hands it over (CR and LF removed);
// - odd:  the rest describes a response (ID, command, status, data, a lying length field, a case
//         change) that the device side encodes; the link side must accept it and decode exactly
//         the bytes that went in. The same fields also make a request frame, which the device
//         side must parse back.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "link/device_frame.h"
#include "link/line_assembler.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "sim/response_frame.h"

namespace {

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Every answer reader of the protocol on R: none may read past the bytes it is given.
void ReadEveryWay(const std::vector<uint8_t>& r) {
  const ResponseBytes bytes(r.data(), r.size());
  (void)IsAnswerTo(bytes, r.empty() ? 0 : r[0], r.size() > 3 ? r[3] : 0);
  const std::size_t count = DataCount(bytes);
  (void)ResponseStatus(bytes);
  for (std::size_t i = 0; i < count + 2; ++i) (void)DataByte(bytes, i);
  FUZZ_CHECK(DataBytes(bytes).size() == count);
  (void)PayloadLengthField(bytes);
  (void)ReadFirmwareText(bytes);
  (void)ReadUidCount(bytes);
  if (auto uid = ReadUid(bytes)) FUZZ_CHECK(UidText(*uid).size() == 16);
  (void)ReadProcessingTimeMs(bytes);
  (void)ReadRssiAnswer(bytes);
  (void)ReadProtocolAnswer(bytes);
  (void)ReadRxInputAnswer(bytes);
  (void)ReadSettingEcho(bytes);
  for (const SettingRow& row : SettingRows()) {
    if (const auto value = row.ReadValue(bytes)) {
      for (std::size_t i = 0; i < row.fields.size(); ++i) (void)row.FieldValue(*value, i);
    }
  }
}

void ReceivedLine(const std::string& line) {
  for (std::size_t p = 0; p < line.size() + 3; ++p) (void)HexPairValue(line, p);
  const bool valid = line.size() >= kMinResponseLength && IsValidResponse(line);
  if (line.size() < kMinResponseLength) FUZZ_CHECK(!IsValidResponse(line));
  const std::vector<uint8_t> r = DecodeResponse(line);
  FUZZ_CHECK(r.size() <= line.size() / 2);
  if (valid) {
    FUZZ_CHECK(line.back() == ']');
    // A "]" inside a valid line ends the decoding there, so R may be shorter than a header:
    // every reader has to check its size.
    // A line of hex digits only decodes to the bytes its text spells.
    const std::string inner = line.substr(1, line.size() - 2);
    bool allHex = inner.size() % 2 == 0;
    for (char c : inner) allHex = allHex && IsHexDigit(c);
    if (allHex) {
      FUZZ_CHECK(r.size() == inner.size() / 2);
      for (std::size_t i = 0; i < r.size(); ++i) {
        FUZZ_CHECK(r[i] == std::stoi(inner.substr(2 * i, 2), nullptr, 16));
      }
    }
  }
  ReadEveryWay(r);
}

void BuiltResponse(FuzzInput& in) {
  const uint8_t id = in.Byte();
  const uint8_t command = in.Byte();
  const uint8_t status = in.Byte();
  const bool lowerCase = in.Flag();
  const uint16_t lengthField = in.U16();
  const bool lyingLength = in.Flag();
  const std::vector<uint8_t> data = in.Bytes(in.U16() % 1200);

  std::string wire = EncodeResponse(id, command, status, data);
  FUZZ_CHECK(wire.size() >= 2 && wire.substr(wire.size() - 2) == "\r\n");
  std::string line = wire.substr(0, wire.size() - 2);
  if (lowerCase) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  FUZZ_CHECK(line.size() == 2 * (data.size() + 1) + 18);
  FUZZ_CHECK(IsValidResponse(line));
  std::vector<uint8_t> r = DecodeResponse(line);
  FUZZ_CHECK(r.size() == data.size() + 9);
  FUZZ_CHECK(r[0] == id && r[1] == static_cast<uint8_t>(id ^ 0xFF) && r[3] == command);
  FUZZ_CHECK(r[4] + 256u * r[5] == static_cast<uint16_t>(data.size() + 1));
  FUZZ_CHECK(r[6] == status);
  for (std::size_t i = 0; i < data.size(); ++i) FUZZ_CHECK(r[7 + i] == data[i]);

  if (lyingLength) {
    // The length field is not checked by validation; the readers must not trust it either.
    r[4] = static_cast<uint8_t>(lengthField & 0xFF);
    r[5] = static_cast<uint8_t>(lengthField >> 8);
  }
  ReadEveryWay(r);

  // The same fields as a request, parsed back by the device side.
  const std::string request = EncodeRequest(id, command, data);
  FUZZ_CHECK(request.size() == 2 * data.size() + 20);
  const ParsedRequest parsed = ParseRequest(request);
  FUZZ_CHECK(parsed.wellFormed && parsed.lengthMatches);
  FUZZ_CHECK(parsed.deviceId == id && parsed.command == command && parsed.data == data);
  // A request is never a valid response.
  FUZZ_CHECK(!IsValidResponse(request.substr(0, request.size() - 2)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if (in.Byte() % 2 == 0) {
    std::string line = in.Rest();
    // The link never hands over a line with a line feed, nor with a carriage return.
    std::string clean;
    for (char c : line) {
      if (c != '\r' && c != '\n') clean.push_back(c);
    }
    ReceivedLine(clean);
  } else {
    BuiltResponse(in);
  }
  return 0;
}
