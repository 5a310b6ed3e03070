#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/line_settings.h"

// A simulated Corvane R/W reader/writer with the tags in its field. The model is pure: a request
// line and the host's line settings go in, the answer text and its delay come out. It keeps the
// device's EEPROM settings, its working protocol and RX input, the echo bytes of the ID, line and
// factory-reset commands, a processing-time and an RSSI model and the tags' block memory. Front
// ends (SimLink in process, the pty server) carry the text and honour the delay.
//
//   DeviceModel device;                       // ID 0, 115,200 8N1, one tag
//   DeviceReply r = device.Handle(EncodeRequest(0, 0xFF, {0}), LineSettings{});
//   // r.parts[0].text == "[00FF0CFF0B0000..." after r.parts[0].atUs microseconds

// Result codes the device sends in the status byte.
namespace sim_status {
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kFormat = 0x01;       // length field disagrees with the data carried
inline constexpr uint8_t kLength = 0x02;       // wrong number of data bytes for the command
inline constexpr uint8_t kParameter = 0x03;    // a value out of range
inline constexpr uint8_t kMagic = 0x0A;        // echo bytes of a system-setting update wrong
inline constexpr uint8_t kBadDeviceId = 0x0B;  // device-ID write with 255
inline constexpr uint8_t kProtocol = 0x0E;     // tag command while the protocol is not ISO15693
inline constexpr uint8_t kUnknownCommand = 0x0F;
// A tag exchange that did not go cleanly: no tag answered, or several answered at once.
// Inventory answers carry d0 = the UIDs reported (0 when none could be read, all of them when
// the reader's anticollision sorted them out); block commands carry d0 = 0x01 (error flag) and
// d1 = 0x0F, so a host that looks at d0 sees the failure.
inline constexpr uint8_t kTagFailure = 0x80;
inline constexpr uint8_t kRfSettingNotice = 0xE1;  // optional answer status for settings 17, 18
}  // namespace sim_status

// Line settings as the device stores them (the codes of the line-settings commands).
struct DeviceLineCodes {
  uint8_t baud = 4;    // 12..16 = 600..9,600; 1..5 = 19,200..230,400; 0, 4, 6..11 = 115,200
  uint8_t data = 1;    // 0 = 7 bits, 1 = 8 bits
  uint8_t parity = 0;  // 0 none, 1 odd, 2 even
  uint8_t stop = 0;    // 0 one, 1 two

  friend bool operator==(const DeviceLineCodes&, const DeviceLineCodes&) = default;
};

// Codes to the serial API's values (out-of-range codes as the host programs read them).
LineSettings LineFromCodes(const DeviceLineCodes& codes);
// The serial API's values to codes; nothing when the bit rate is not one the device supports.
std::optional<DeviceLineCodes> CodesFromLine(const LineSettings& line);
// Bits of one character on the line: start + data + parity + stop.
int BitsPerCharacter(const LineSettings& line);

// One ISO15693 tag.
struct SimTag {
  std::array<uint8_t, 8> uid{};  // least significant byte first, as the inventory reports it
  int blockCount = 28;
  int blockBytes = 8;
  std::vector<uint8_t> memory;  // blockCount * blockBytes bytes
  bool inField = true;
  int rssiIn1 = 170;  // signal level at each RX input (0-255)
  int rssiIn2 = 130;
};

// Fault knobs. Percentages are 0-100 per answered request; all draws come from the model's seed,
// so the same seed and the same requests give the same faults.
struct FaultKnobs {
  int dropPercent = 0;     // no answer at all
  int corruptPercent = 0;  // check byte or sum spoiled (the line no longer validates)
  int noisePercent = 0;    // a few stray bytes before "["
  int partialPercent = 0;  // the line stops short (no "]", no line feed), then silence
  int wrongIdPercent = 0;  // a valid answer carrying another device ID
  int latePercent = 0;     // the answer comes lateMs later than usual
  uint32_t lateMs = 500;
  int floodPercent = 0;     // an unsolicited RSSI answer follows the real one
  int tagLeavePercent = 0;  // per tag command: the tags are out of the field for that command
  std::map<uint8_t, uint8_t> forcedStatus;  // command -> status put into every answer to it
                                            // (the command still runs; the data is kept)
};

struct DeviceConfig {
  uint8_t deviceId = 0;
  DeviceLineCodes line;
  std::string firmware = "CVRW-1.05";
  int tagCount = 1;
  int blockCount = 28;
  int blockBytes = 8;
  uint32_t seed = 1;
};

// Text that leaves the device `atUs` microseconds after the request's last character arrived.
struct ReplyPart {
  uint64_t atUs = 0;
  std::string text;
};

struct DeviceReply {
  std::vector<ReplyPart> parts;  // in time order; empty means silence
  LineSettings line;             // the line settings the answer is sent with

  bool Silent() const { return parts.empty(); }
  std::string Text() const;  // all parts joined
};

// Scripting hook for tests: called for every well-formed request that arrives at matching line
// settings, whatever its device ID. A returned text is sent exactly as given (nothing is added:
// use EncodeResponse for a proper line with CR LF; "" is silence; a short or malformed text is
// sent as it is) about half a millisecond after the request, and the model itself does nothing
// for that request. Nothing returned: the model answers as usual.
using ReplyOverride = std::function<std::optional<std::string>(uint8_t id, uint8_t cmd,
                                                               const std::vector<uint8_t>& data)>;

class DeviceModel {
 public:
  explicit DeviceModel(const DeviceConfig& config = {});

  // One request line (":" up to "$", CR LF optional) that arrived while the host's port had
  // `host` settings. With `compareFraming` false only the bit rate and the stop bits are
  // compared (a pseudo-terminal carries neither data bits nor parity).
  DeviceReply Handle(const std::string& requestLine, const LineSettings& host,
                     bool compareFraming = true);

  uint8_t DeviceId() const { return deviceId_; }
  DeviceLineCodes Codes() const { return codes_; }
  LineSettings Line() const { return LineFromCodes(codes_); }
  // EEPROM value of a setting number (0 for an unknown number). Settings 17 and 18 hold
  // first byte + 256 * second byte.
  uint32_t Setting(uint8_t number) const;
  uint8_t ProtocolMode() const { return protocolMode_; }
  uint8_t ProtocolNumber() const { return protocolNumber_; }
  uint8_t RxDynamic() const { return rxDynamic_; }
  uint8_t RxPath() const { return rxPath_; }
  const std::string& Firmware() const { return firmware_; }
  // Processing time of the last tag command in microseconds (what 0xF1 reports, in its units).
  uint64_t LastTagTimeUs() const { return lastTagUs_; }

  std::vector<SimTag>& Tags() { return tags_; }
  const std::vector<SimTag>& Tags() const { return tags_; }
  // A tag with a UID derived from its index and zeroed memory.
  static SimTag MakeTag(int index, int blockCount, int blockBytes);

  // Switching the device off and on: working protocol and RX input reload from the EEPROM and
  // the echo bytes of the ID and line-settings commands are drawn anew.
  void PowerCycle();

  FaultKnobs faults;
  bool rfSettingNotice = false;   // answer reads and writes of settings 17 and 18 with 0xE1
  bool resolveCollisions = true;  // several tags: 0x80 with every UID (else 0x80 with none)
  // Setting number -> the largest value the device stores for it: a write of more is answered
  // as usual but stores (and reports) this value, as a device with a narrower range would.
  std::map<uint8_t, uint32_t> storeClamp;
  ReplyOverride replyOverride;

 private:
  struct Answer {
    bool silent = false;
    uint8_t replyId = 0;
    uint8_t status = 0;
    std::vector<uint8_t> data;
    uint64_t delayUs = 0;
  };

  // An answer under `replyId` leaving after the firmware's overhead of about `baseUs` (one timing
  // draw, so the draws keep their order whichever command runs).
  Answer Begin(uint8_t replyId, uint64_t baseUs);
  // `a` turned into an error answer: `status`, no data.
  static Answer Failed(Answer a, uint8_t status);
  Answer Dispatch(uint8_t id, uint8_t cmd, const std::vector<uint8_t>& q);
  Answer Settings(uint8_t cmd, const std::vector<uint8_t>& q);
  Answer IdQuery(uint8_t id, const std::vector<uint8_t>& q);
  Answer IdWrite(const std::vector<uint8_t>& q);
  Answer LineRead(const std::vector<uint8_t>& q);
  Answer LineWrite(const std::vector<uint8_t>& q);
  Answer Factory(const std::vector<uint8_t>& q);
  Answer Inventory(const std::vector<uint8_t>& q);
  Answer IsoCommand(const std::vector<uint8_t>& q);
  Answer ExtendedRead(const std::vector<uint8_t>& q);
  Answer ExtendedWrite(const std::vector<uint8_t>& q);
  Answer Rssi(const std::vector<uint8_t>& q);

  // Tag side: which tags take part in this command, and its timing and signal.
  std::vector<SimTag*> TagsInField();
  void FinishTagCommand(uint64_t airUs, const std::vector<SimTag*>& answered);
  uint64_t RequestAirUs(std::size_t bytes) const;
  uint64_t ResponseAirUs(std::size_t bytes, uint8_t flags) const;
  // Reads (write = false) or writes blocks of every tag in `tags`; returns the ISO error code or
  // 0. `out` receives the first tag's data for a read.
  uint8_t BlockAccess(const std::vector<SimTag*>& tags, bool write, int first, int count,
                      int bytesPerBlock, const uint8_t* data, std::vector<uint8_t>* out);
  Answer TagResult(const std::vector<SimTag*>& tags, uint8_t isoError, uint64_t airUs,
                   std::vector<uint8_t> payload);
  uint64_t Overhead(uint64_t baseUs);
  static bool ValidProtocol(uint8_t mode, uint8_t variant);
  // A draw of 0 to 99.
  static int Percent(std::mt19937& rng);

  DeviceReply Deliver(const Answer& answer, uint8_t cmd, const LineSettings& sentWith);
  void ResetToFactory();
  // The EEPROM settings at their factory values.
  void LoadFactorySettings();
  void DrawKeys();

  DeviceConfig config_;
  uint8_t deviceId_ = 0;
  DeviceLineCodes codes_;
  std::map<uint8_t, uint32_t> eeprom_;
  uint8_t protocolMode_ = 1;
  uint8_t protocolNumber_ = 2;
  uint8_t rxDynamic_ = 1;
  uint8_t rxPath_ = 0;
  std::string firmware_;
  std::vector<SimTag> tags_;

  std::array<uint8_t, 2> idKey_{};
  std::array<uint8_t, 2> lineKey_{};
  std::vector<uint8_t> factoryTokens_;
  bool factoryArmed_ = false;

  uint64_t lastTagUs_ = 0;
  bool lastTagAnswered_ = false;
  uint8_t lastRxUsed_ = 0;
  uint8_t lastRssiIn1_ = 0;
  uint8_t lastRssiIn2_ = 0;

  std::mt19937 timingRng_;
  std::mt19937 rssiRng_;
  std::mt19937 faultRng_;
  std::mt19937 keyRng_;
};
