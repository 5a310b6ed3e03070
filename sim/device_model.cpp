#include "sim/device_model.h"

#include <algorithm>

#include "sim/response_frame.h"

namespace {

using namespace sim_status;

// One EEPROM setting: bytes of its value when read and when written, and the accepted range.
struct SettingInfo {
  uint8_t number;
  int readBytes;
  int writeBytes;
  uint32_t min;
  uint32_t max;
  uint32_t factory;
};

// Factory values are the reader/writer's delivery state: no extra host-line timing, protocol
// ISO15693 high rate single sub-carrier 1 out of 4, dynamic RX switching on RX_IN1, LED held
// 250 ms, ISO time-outs of a few milliseconds, 1 ms RF off/on timing.
constexpr SettingInfo kSettings[] = {
    {0, 2, 2, 0, 6250, 0},               // response wait, x 8 us
    {1, 1, 1, 0, 32, 0},                 // dummy bytes before a response
    {2, 3, 3, 0, 2500, 0},               // idle time, x 8 us
    {3, 1, 1, 0, 32, 0},                 // flash bytes
    {4, 3, 3, 0, 16777214, 0},           // main-unit time-out, x 8 us (0 = off)
    {5, 3, 3, 0, 16777214, 0},           // line-feed time-out, x 8 us (0 = off)
    {17, 2, 2, 0, 0xFFFF, 1 + 256 * 2},  // protocol: mode + 256 * variant
    {18, 2, 2, 0, 0xFFFF, 1 + 256 * 0},  // RX input: dynamic + 256 * path
    {24, 1, 1, 0, 1, 0},                 // RSSI selection: 0 selected, 1 maximum
    {28, 2, 2, 0, 65534, 250},           // LED result hold time, ms
    {32, 1, 1, 1, 20, 3},                // inventory time-out, ms
    {33, 1, 1, 1, 20, 7},                // general command time-out, ms
    {34, 1, 1, 1, 20, 7},                // single EOF wait, ms
    {48, 1, 2, 0, 100, 1},               // RF power-off time, ms
    {49, 1, 2, 0, 100, 1},               // wait after RF power-on, ms
};

const SettingInfo* FindSetting(uint8_t number) {
  for (const SettingInfo& s : kSettings)
    if (s.number == number) return &s;
  return nullptr;
}

// Smallest non-zero command-receiving time-out (x 8 us) at a bit rate: about one character.
uint32_t MinimumTimeout(uint32_t baud) {
  switch (baud) {
    case 600:
      return 7513;
    case 1200:
      return 3763;
    case 2400:
      return 1888;
    case 4800:
      return 950;
    case 9600:
      return 482;
    case 19200:
      return 247;
    case 38400:
      return 130;
    case 57600:
      return 91;
    case 230400:
      return 33;
    default:
      return 52;
  }
}

bool ValidProtocol(uint8_t mode, uint8_t variant) {
  if (mode == 1) return variant <= 7;
  if (mode == 0 || mode == 2) return variant == 0;
  return false;
}

int Percent(std::mt19937& rng) { return static_cast<int>(rng() % 100); }

constexpr uint8_t kIsoErrorFlag = 0x01;
constexpr uint8_t kIsoNotSupported = 0x01;
constexpr uint8_t kIsoNotRecognized = 0x02;
constexpr uint8_t kIsoUnknownError = 0x0F;
constexpr uint8_t kIsoBlockNotAvailable = 0x10;

constexpr uint64_t kUnitNs = 244141;  // one unit of the processing-time answer, in ns (1/4096 s)

}  // namespace

LineSettings LineFromCodes(const DeviceLineCodes& c) {
  LineSettings l;
  switch (c.baud) {
    case 1:
      l.baud = 19200;
      break;
    case 2:
      l.baud = 38400;
      break;
    case 3:
      l.baud = 57600;
      break;
    case 5:
      l.baud = 230400;
      break;
    case 12:
      l.baud = 600;
      break;
    case 13:
      l.baud = 1200;
      break;
    case 14:
      l.baud = 2400;
      break;
    case 15:
      l.baud = 4800;
      break;
    case 16:
      l.baud = 9600;
      break;
    default:
      l.baud = 115200;
      break;
  }
  l.dataBits = c.data == 0 ? 7 : 8;
  l.parity = c.parity <= 2 ? c.parity : 0;
  l.stopBits = c.stop == 1 ? 2 : 0;
  return l;
}

std::optional<DeviceLineCodes> CodesFromLine(const LineSettings& line) {
  DeviceLineCodes c;
  switch (line.baud) {
    case 600:
      c.baud = 12;
      break;
    case 1200:
      c.baud = 13;
      break;
    case 2400:
      c.baud = 14;
      break;
    case 4800:
      c.baud = 15;
      break;
    case 9600:
      c.baud = 16;
      break;
    case 19200:
      c.baud = 1;
      break;
    case 38400:
      c.baud = 2;
      break;
    case 57600:
      c.baud = 3;
      break;
    case 115200:
      c.baud = 4;
      break;
    case 230400:
      c.baud = 5;
      break;
    default:
      return std::nullopt;
  }
  c.data = line.dataBits == 7 ? 0 : 1;
  c.parity = static_cast<uint8_t>(line.parity >= 0 && line.parity <= 2 ? line.parity : 0);
  c.stop = line.stopBits == 2 ? 1 : 0;
  return c;
}

int BitsPerCharacter(const LineSettings& line) {
  return 1 + line.dataBits + (line.parity != 0 ? 1 : 0) + (line.stopBits == 2 ? 2 : 1);
}

std::string DeviceReply::Text() const {
  std::string all;
  for (const ReplyPart& p : parts) all += p.text;
  return all;
}

SimTag DeviceModel::MakeTag(int index, int blockCount, int blockBytes) {
  SimTag t;
  // E0 (ISO15693 tag) and a manufacturer code in the top bytes, a serial number below.
  const uint32_t serial = 0x10203040u + static_cast<uint32_t>(index) * 0x01010101u;
  t.uid = {static_cast<uint8_t>(serial),
           static_cast<uint8_t>(serial >> 8),
           static_cast<uint8_t>(serial >> 16),
           static_cast<uint8_t>(serial >> 24),
           static_cast<uint8_t>(0x50 + index),
           0x01,
           0x07,
           0xE0};
  t.blockCount = blockCount;
  t.blockBytes = blockBytes;
  t.memory.assign(static_cast<std::size_t>(blockCount) * blockBytes, 0);
  t.rssiIn1 = std::max(0, 170 - 25 * index);
  t.rssiIn2 = std::max(0, 130 - 20 * index);
  return t;
}

DeviceModel::DeviceModel(const DeviceConfig& config)
    : config_(config),
      deviceId_(config.deviceId),
      codes_(config.line),
      firmware_(config.firmware),
      timingRng_(config.seed * 4 + 1),
      rssiRng_(config.seed * 4 + 2),
      faultRng_(config.seed * 4 + 3),
      keyRng_(config.seed * 4 + 4) {
  for (const SettingInfo& s : kSettings) eeprom_[s.number] = s.factory;
  for (int i = 0; i < config.tagCount; ++i)
    tags_.push_back(MakeTag(i, config.blockCount, config.blockBytes));
  PowerCycle();
}

uint32_t DeviceModel::Setting(uint8_t number) const {
  auto it = eeprom_.find(number);
  return it == eeprom_.end() ? 0 : it->second;
}

void DeviceModel::PowerCycle() {
  protocolMode_ = static_cast<uint8_t>(eeprom_[17] & 0xFF);
  protocolNumber_ = static_cast<uint8_t>(eeprom_[17] >> 8);
  rxDynamic_ = static_cast<uint8_t>(eeprom_[18] & 0xFF);
  rxPath_ = static_cast<uint8_t>(eeprom_[18] >> 8);
  factoryArmed_ = false;
  factoryTokens_.clear();
  lastTagUs_ = 0;
  lastTagAnswered_ = false;
  lastRxUsed_ = rxPath_;
  lastRssiIn1_ = lastRssiIn2_ = 0;
  DrawKeys();
}

void DeviceModel::DrawKeys() {
  for (auto& b : idKey_) b = static_cast<uint8_t>(keyRng_());
  for (auto& b : lineKey_) b = static_cast<uint8_t>(keyRng_());
}

void DeviceModel::ResetToFactory() {
  for (const SettingInfo& s : kSettings) eeprom_[s.number] = s.factory;
  deviceId_ = 0;
  codes_ = DeviceLineCodes{};
  PowerCycle();
}

uint64_t DeviceModel::Overhead(uint64_t baseUs) { return baseUs + timingRng_() % 200; }

DeviceModel::Answer DeviceModel::Begin(uint8_t replyId, uint64_t baseUs) {
  Answer a;
  a.replyId = replyId;
  a.delayUs = Overhead(baseUs);
  return a;
}

DeviceModel::Answer DeviceModel::Failed(Answer a, uint8_t status) {
  a.status = status;
  a.data.clear();
  return a;
}

DeviceReply DeviceModel::Handle(const std::string& requestLine, const LineSettings& host,
                                bool compareFraming) {
  const ParsedRequest req = ParseRequest(requestLine);
  if (!req.wellFormed) return {};
  const LineSettings own = Line();
  // Bytes sent at other line settings arrive as garbage: the device does not see a request.
  const bool lineMatches =
      compareFraming ? host == own : host.baud == own.baud && host.stopBits == own.stopBits;
  if (!lineMatches) return {};

  if (replyOverride) {
    if (std::optional<std::string> text = replyOverride(req.deviceId, req.command, req.data)) {
      DeviceReply r;
      r.line = own;
      if (!text->empty()) r.parts.push_back({Overhead(400), *text});
      return r;
    }
  }

  // The broadcast ID is answered for the ID query only. The ID query is answered at the broadcast
  // ID (under 255) and at the device's own ID (under that ID), which lets a host reach one device
  // of several on a bus.
  if (req.deviceId == 0xFF) {
    if (req.command != 0xE0) return {};
  } else if (req.deviceId != deviceId_) {
    return {};
  }

  if (req.command != 0xFC) {
    factoryArmed_ = false;
    factoryTokens_.clear();
  }

  const Answer a = req.lengthMatches ? Dispatch(req.deviceId, req.command, req.data)
                                     : Failed(Begin(req.deviceId, 300), kFormat);
  if (a.silent) return {};
  return Deliver(a, req.command, own);
}

DeviceModel::Answer DeviceModel::Dispatch(uint8_t id, uint8_t cmd, const std::vector<uint8_t>& q) {
  Answer a = Begin(id, 300);
  switch (cmd) {
    case 0x00:
      if (q.size() != 2) return Failed(a, kLength);
      if (!ValidProtocol(q[0], q[1])) return Failed(a, kParameter);
      protocolMode_ = q[0];
      protocolNumber_ = q[1];
      a.delayUs = Overhead(1500);  // the RF front end is reprogrammed
      return a;
    case 0x01:
      if (!q.empty()) return Failed(a, kLength);
      a.data = {protocolMode_, protocolNumber_};
      return a;
    case 0x04:
      if (q.size() != 2) return Failed(a, kLength);
      if (q[0] > 1 || q[1] > 1) return Failed(a, kParameter);
      rxDynamic_ = q[0];
      rxPath_ = q[1];
      return a;
    case 0x05:
      if (!q.empty()) return Failed(a, kLength);
      a.data = {rxDynamic_, rxPath_};
      return a;
    case 0x20:
      return Inventory(q);
    case 0x21:
      return IsoCommand(q);
    case 0x24:
      return ExtendedRead(q);
    case 0x25:
      return ExtendedWrite(q);
    case 0xA8:
    case 0xA9:
      return Settings(cmd, q);
    case 0xDD:
      return Rssi(q);
    case 0xE0:
      return IdQuery(id, q);
    case 0xE1:
      return IdWrite(q);
    case 0xE8:
      return LineRead(q);
    case 0xE9:
      return LineWrite(q);
    case 0xF1: {
      if (!q.empty()) return Failed(a, kLength);
      const uint64_t units =
          std::min<uint64_t>(0xFFFF, (lastTagUs_ * 1000 + kUnitNs / 2) / kUnitNs);
      a.data = {static_cast<uint8_t>(units & 0xFF), static_cast<uint8_t>(units >> 8)};
      return a;
    }
    case 0xFC:
      return Factory(q);
    case 0xFF:
      if (q.size() != 1) return Failed(a, kLength);
      if (q[0] != 0) return Failed(a, kParameter);
      a.data.push_back(0);
      a.data.insert(a.data.end(), firmware_.begin(), firmware_.end());
      return a;
    default:
      return Failed(a, kUnknownCommand);
  }
}

DeviceModel::Answer DeviceModel::Settings(uint8_t cmd, const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 400);
  if (q.empty()) return Failed(a, kLength);
  const SettingInfo* info = FindSetting(q[0]);
  if (!info) return Failed(a, kParameter);
  if (cmd == 0xA8 && q.size() != 1) return Failed(a, kLength);
  if (cmd == 0xA9) {
    if (q.size() != static_cast<std::size_t>(1 + info->writeBytes)) return Failed(a, kLength);
    uint32_t value = 0;
    for (int i = info->writeBytes; i >= 1; --i)
      value = value * 256 + q[static_cast<std::size_t>(i)];
    bool ok = value >= info->min && value <= info->max;
    if (info->number == 4 || info->number == 5)
      ok = value == 0 || (value >= MinimumTimeout(Line().baud) && value <= info->max);
    if (info->number == 17) ok = ValidProtocol(q[1], q[2]);
    if (info->number == 18) ok = q[1] <= 1 && q[2] <= 1;
    if (!ok) return Failed(a, kParameter);
    // The clamping knob: a device that stores less than it was given.
    if (const auto clamp = storeClamp.find(info->number); clamp != storeClamp.end())
      value = std::min(value, clamp->second);
    eeprom_[info->number] = value;
    // The RF settings take effect at once as well as at the next power-up.
    if (info->number == 17) {
      protocolMode_ = q[1];
      protocolNumber_ = q[2];
    }
    if (info->number == 18) {
      rxDynamic_ = q[1];
      rxPath_ = q[2];
    }
    a.delayUs = Overhead(5000);  // EEPROM page write
  }
  const uint32_t value = eeprom_[info->number];
  a.data.push_back(info->number);
  for (int i = 0; i < info->readBytes; ++i)
    a.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  if (rfSettingNotice && (info->number == 17 || info->number == 18)) a.status = kRfSettingNotice;
  return a;
}

DeviceModel::Answer DeviceModel::IdQuery(uint8_t id, const std::vector<uint8_t>& q) {
  Answer a = Begin(id, 300);
  if (!q.empty()) return Failed(a, kLength);
  a.data = {deviceId_, idKey_[0], idKey_[1]};
  return a;
}

DeviceModel::Answer DeviceModel::IdWrite(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);  // the answer still goes out under the old ID
  if (q.size() != 3) {
    a.status = kLength;
  } else if (q[1] != idKey_[0] || q[2] != idKey_[1]) {
    a.status = kMagic;
  } else if (q[0] == 0xFF) {
    a.status = kBadDeviceId;
  } else {
    deviceId_ = q[0];
    a.data = {deviceId_};
    a.delayUs = Overhead(5000);
  }
  return a;
}

DeviceModel::Answer DeviceModel::LineRead(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (!q.empty()) return Failed(a, kLength);
  a.data = {codes_.baud, codes_.data, codes_.parity, codes_.stop, lineKey_[0], lineKey_[1]};
  return a;
}

DeviceModel::Answer DeviceModel::LineWrite(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() != 6) {
    a.status = kLength;
  } else if (q[4] != lineKey_[0] || q[5] != lineKey_[1]) {
    a.status = kMagic;
  } else if (q[0] > 16 || q[1] > 1 || q[2] > 2 || q[3] > 1) {
    a.status = kParameter;
  } else {
    // The answer leaves at the old settings (the caller captured them); the next request must
    // come at the new ones.
    codes_ = DeviceLineCodes{q[0], q[1], q[2], q[3]};
    a.data = {codes_.baud, codes_.data, codes_.parity, codes_.stop};
    a.delayUs = Overhead(5000);
  }
  return a;
}

DeviceModel::Answer DeviceModel::Factory(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.empty()) return Failed(a, kLength);
  const uint8_t step = q[0];
  if (step == 0) {
    if (q.size() != 1) return Failed(a, kLength);
    factoryTokens_.clear();
    for (int i = 0; i < 4; ++i) factoryTokens_.push_back(static_cast<uint8_t>(keyRng_()));
    factoryArmed_ = false;
    a.data = {0};
    a.data.insert(a.data.end(), factoryTokens_.begin(), factoryTokens_.end());
    return a;
  }
  if (step == 1) {
    const bool match = !factoryTokens_.empty() && q.size() == factoryTokens_.size() + 1 &&
                       std::equal(factoryTokens_.begin(), factoryTokens_.end(), q.begin() + 1);
    factoryTokens_.clear();
    if (!match) return Failed(a, kMagic);
    factoryArmed_ = true;
    a.data = {1};
    return a;
  }
  if (step == 255) {
    if (q.size() != 1) return Failed(a, kLength);
    if (!factoryArmed_) return Failed(a, kMagic);
    ResetToFactory();  // ID and line change too; the answer still uses the old ones
    a.data = {255};
    a.delayUs = Overhead(80000);  // the whole EEPROM is rewritten
    return a;
  }
  return Failed(a, kParameter);
}

std::vector<SimTag*> DeviceModel::TagsInField() {
  // One draw per tag command whatever the knob, so the fault sequence follows the seed alone.
  const bool away = Percent(faultRng_) < faults.tagLeavePercent;
  std::vector<SimTag*> present;
  if (away) return present;
  for (SimTag& t : tags_)
    if (t.inField) present.push_back(&t);
  return present;
}

uint64_t DeviceModel::RequestAirUs(std::size_t bytes) const {
  // Odd protocol numbers use 1-out-of-256 coding (1.65 kbit/s), even ones 1-out-of-4 (26.48).
  const double bitUs = (protocolNumber_ & 1) ? 604.2 : 37.76;
  return static_cast<uint64_t>((bytes * 8 + 4) * bitUs);
}

uint64_t DeviceModel::ResponseAirUs(std::size_t bytes, uint8_t flags) const {
  const bool high = flags & 0x02;
  const bool dual = flags & 0x01;
  const double bitUs = high ? (dual ? 37.47 : 37.76) : (dual ? 149.9 : 151.0);
  return static_cast<uint64_t>((bytes * 8 + 8) * bitUs);
}

void DeviceModel::FinishTagCommand(uint64_t airUs, const std::vector<SimTag*>& answered) {
  lastTagUs_ = 800 + airUs + timingRng_() % 400;  // firmware set-up plus the air exchange
  lastTagAnswered_ = !answered.empty();
  // Two draws per input whether or not a tag answered, to keep the sequence aligned.
  const int jitter1 = static_cast<int>(rssiRng_() % 13) - 6;
  const int jitter2 = static_cast<int>(rssiRng_() % 13) - 6;
  if (!lastTagAnswered_) {
    lastRssiIn1_ = lastRssiIn2_ = 0;
    lastRxUsed_ = rxPath_;
    return;
  }
  int best1 = 0, best2 = 0;
  for (const SimTag* t : answered) {
    best1 = std::max(best1, t->rssiIn1);
    best2 = std::max(best2, t->rssiIn2);
  }
  const int in1 = std::clamp(best1 + jitter1, 0, 255);
  const int in2 = std::clamp(best2 + jitter2, 0, 255);
  if (rxDynamic_) {
    // Dynamic switching stays on the chosen path unless its signal is too weak to decode.
    const int onPath = rxPath_ == 0 ? in1 : in2;
    lastRxUsed_ = onPath >= 40 ? rxPath_ : static_cast<uint8_t>(rxPath_ ^ 1);
    lastRssiIn1_ = static_cast<uint8_t>(in1);
    lastRssiIn2_ = static_cast<uint8_t>(in2);
  } else {
    // Without switching only the chosen input is measured.
    lastRxUsed_ = rxPath_;
    lastRssiIn1_ = rxPath_ == 0 ? static_cast<uint8_t>(in1) : 0;
    lastRssiIn2_ = rxPath_ == 1 ? static_cast<uint8_t>(in2) : 0;
  }
}

DeviceModel::Answer DeviceModel::Rssi(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (!q.empty()) return Failed(a, kLength);
  const uint8_t used = lastRxUsed_ == 0 ? lastRssiIn1_ : lastRssiIn2_;
  const bool maximum = rxDynamic_ && eeprom_[24] == 1;
  const uint8_t reported = maximum ? std::max(lastRssiIn1_, lastRssiIn2_) : used;
  a.data = {reported, lastRxUsed_, lastRssiIn1_, lastRssiIn2_};
  return a;
}

DeviceModel::Answer DeviceModel::Inventory(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() != 3) return Failed(a, kLength);
  if (!(q[0] & 0x04) || q[1] != 0x01 || q[2] != 0) return Failed(a, kParameter);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  std::vector<SimTag*> present = TagsInField();
  const uint64_t round = RequestAirUs(5) + 320 + ResponseAirUs(12, q[0]);
  if (present.empty()) {
    // Nobody answers: the reader waits out its inventory time-out.
    FinishTagCommand(RequestAirUs(5) + 1000ull * eeprom_[32], present);
    a.status = kTagFailure;
    a.data = {0};
  } else if (present.size() > 1 && !resolveCollisions) {
    FinishTagCommand(round, {});
    a.status = kTagFailure;
    a.data = {0};
  } else {
    // The single slot collides when several tags answer; each extra tag then costs an
    // anticollision round of its own, and the answer says a collision happened.
    FinishTagCommand(round * (2 * present.size() - 1), present);
    if (present.size() > 1) a.status = kTagFailure;
    a.data.push_back(static_cast<uint8_t>(present.size()));
    for (const SimTag* t : present) a.data.insert(a.data.end(), t->uid.begin(), t->uid.end());
  }
  a.delayUs += lastTagUs_;
  return a;
}

uint8_t DeviceModel::BlockAccess(const std::vector<SimTag*>& tags, bool write, int first, int count,
                                 int bytesPerBlock, const uint8_t* data,
                                 std::vector<uint8_t>* out) {
  for (const SimTag* t : tags) {
    if (first + count > t->blockCount) return kIsoBlockNotAvailable;
    if (write && bytesPerBlock != t->blockBytes) return kIsoNotRecognized;
  }
  for (SimTag* t : tags) {
    const std::size_t offset = static_cast<std::size_t>(first) * t->blockBytes;
    const std::size_t size = static_cast<std::size_t>(count) * t->blockBytes;
    if (write) {
      std::copy(data, data + size, t->memory.begin() + offset);
    } else if (out && t == tags.front()) {
      out->insert(out->end(), t->memory.begin() + offset, t->memory.begin() + offset + size);
    }
  }
  return 0;
}

DeviceModel::Answer DeviceModel::TagResult(const std::vector<SimTag*>& tags, uint8_t isoError,
                                           uint64_t airUs, std::vector<uint8_t> payload) {
  Answer a;
  a.replyId = deviceId_;
  if (tags.empty() || tags.size() > 1) {
    // No tag: the reader waits out its general time-out. Several tags: their answers collide.
    FinishTagCommand(tags.empty() ? airUs + 1000ull * eeprom_[33] : airUs, {});
    a.status = sim_status::kTagFailure;
    a.data = {kIsoErrorFlag, kIsoUnknownError};
  } else if (isoError) {
    FinishTagCommand(airUs, tags);
    a.data = {kIsoErrorFlag, isoError};
  } else {
    FinishTagCommand(airUs, tags);
    a.data.push_back(0);
    a.data.insert(a.data.end(), payload.begin(), payload.end());
  }
  a.delayUs = Overhead(300) + lastTagUs_;
  return a;
}

DeviceModel::Answer DeviceModel::IsoCommand(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() < 2) return Failed(a, kLength);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  const uint8_t flags = q[0];
  const uint8_t iso = q[1];
  const uint64_t writeWaitUs = (flags & 0x40) ? 1000ull * eeprom_[34] : 5000;
  const int tagBytes = tags_.empty() ? 0 : tags_.front().blockBytes;
  switch (iso) {
    case 0x20:    // Read Single Block
    case 0x23: {  // Read Multiple Blocks
      if (q.size() != (iso == 0x20 ? 3u : 4u)) return Failed(a, kLength);
      const int count = iso == 0x20 ? 1 : q[3] + 1;
      std::vector<SimTag*> tags = TagsInField();
      std::vector<uint8_t> out;
      const uint8_t err = BlockAccess(tags, false, q[2], count, 0, nullptr, &out);
      const uint64_t air =
          RequestAirUs(q.size() + 2) + 320 + ResponseAirUs(err ? 4 : 3 + out.size(), flags);
      return TagResult(tags, err, air, std::move(out));
    }
    case 0x21:    // Write Single Block
    case 0x24: {  // Write Multiple Blocks
      const std::size_t header = iso == 0x21 ? 3 : 4;
      if (q.size() <= header) return Failed(a, kLength);
      const int count = iso == 0x21 ? 1 : q[3] + 1;
      const std::size_t bytes = q.size() - header;
      const int perBlock = bytes % count == 0 ? static_cast<int>(bytes / count) : -1;
      std::vector<SimTag*> tags = TagsInField();
      const uint8_t err =
          BlockAccess(tags, true, q[2], count, perBlock, q.data() + header, nullptr);
      const uint64_t air = RequestAirUs(q.size() + 2) + writeWaitUs * (err ? 0 : count) + 320 +
                           ResponseAirUs(err ? 4 : 3, flags);
      (void)tagBytes;
      return TagResult(tags, err, air, {});
    }
    default: {
      std::vector<SimTag*> tags = TagsInField();
      const uint64_t air = RequestAirUs(q.size() + 2) + 320 + ResponseAirUs(4, flags);
      return TagResult(tags, kIsoNotSupported, air, {});
    }
  }
}

DeviceModel::Answer DeviceModel::ExtendedRead(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() != 6) return Failed(a, kLength);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  const uint8_t flags = q[2];
  const int perCommand = q[3] + 1;
  const int first = q[4];
  const int count = q[5] + 1;
  std::vector<SimTag*> tags = TagsInField();
  std::vector<uint8_t> out;
  const uint8_t err = BlockAccess(tags, false, first, count, 0, nullptr, &out);
  // The reader splits the transfer into Read Multiple Blocks of perCommand blocks each.
  const int commands = (count + perCommand - 1) / perCommand;
  const int blockBytes = tags.empty() ? q[0] + 1 : tags.front()->blockBytes;
  uint64_t air = 0;
  for (int i = 0; i < commands; ++i) {
    const int n = std::min(perCommand, count - i * perCommand);
    air += RequestAirUs(6) + 320 +
           ResponseAirUs(3 + static_cast<std::size_t>(n) * blockBytes, flags) + 200;
  }
  return TagResult(tags, err, air, std::move(out));
}

DeviceModel::Answer DeviceModel::ExtendedWrite(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() < 6 || q.size() != 6 + static_cast<std::size_t>(q[0] + 1) * (q[5] + 1))
    return Failed(a, kLength);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  const uint8_t flags = q[2];
  const int bytesPerBlock = q[0] + 1;
  const int perCommand = q[3] + 1;
  const int first = q[4];
  const int count = q[5] + 1;
  std::vector<SimTag*> tags = TagsInField();
  const uint8_t err = BlockAccess(tags, true, first, count, bytesPerBlock, q.data() + 6, nullptr);
  const uint64_t writeWaitUs = (flags & 0x40) ? 1000ull * eeprom_[34] : 5000;
  const int commands = (count + perCommand - 1) / perCommand;
  uint64_t air = 0;
  for (int i = 0; i < commands; ++i) {
    const int n = std::min(perCommand, count - i * perCommand);
    air += RequestAirUs(5 + static_cast<std::size_t>(n) * bytesPerBlock) +
           (err ? 0 : writeWaitUs * n) + 320 + ResponseAirUs(err ? 4 : 3, flags) + 200;
  }
  return TagResult(tags, err, air, {});
}

DeviceReply DeviceModel::Deliver(const Answer& answer, uint8_t cmd, const LineSettings& sentWith) {
  // Every fault is drawn for every answer, so the sequence depends on the seed and the requests
  // only, not on which knobs are set.
  const bool drop = Percent(faultRng_) < faults.dropPercent;
  const bool corrupt = Percent(faultRng_) < faults.corruptPercent;
  const bool noise = Percent(faultRng_) < faults.noisePercent;
  const bool partial = Percent(faultRng_) < faults.partialPercent;
  const bool wrongId = Percent(faultRng_) < faults.wrongIdPercent;
  const bool late = Percent(faultRng_) < faults.latePercent;
  const bool flood = Percent(faultRng_) < faults.floodPercent;
  const uint32_t corruptWhere = faultRng_();
  const uint32_t cutAt = faultRng_();
  std::string noiseText;
  const int noiseLength = 1 + static_cast<int>(faultRng_() % 8);
  for (int i = 0; i < 8; ++i) {
    char c = static_cast<char>(faultRng_() & 0xFF);
    if (c == '[') c = '?';
    if (i < noiseLength) noiseText.push_back(c);
  }

  DeviceReply reply;
  reply.line = sentWith;
  if (drop) return reply;

  uint8_t status = answer.status;
  if (auto it = faults.forcedStatus.find(cmd); it != faults.forcedStatus.end()) status = it->second;
  const uint8_t id = wrongId ? static_cast<uint8_t>(answer.replyId + 1) : answer.replyId;
  std::string frame = EncodeResponse(id, cmd, status, answer.data);
  if (corrupt) {
    // Spoil one digit of the check byte or of the sum's low byte.
    const std::size_t pos = (corruptWhere & 1) ? 5 : frame.size() - 7;
    frame[pos] = frame[pos] == '0' ? '1' : '0';
  }
  if (partial) frame.resize(1 + cutAt % (frame.size() - 3));

  std::string text(Setting(1), '\0');  // dummy bytes let the RS485 driver settle
  if (noise) text += noiseText;
  text += frame;
  uint64_t at = answer.delayUs + 8ull * Setting(0);
  if (late) at += 1000ull * faults.lateMs;
  reply.parts.push_back({at, std::move(text)});
  if (flood && !partial) {
    const std::vector<uint8_t> rssi = {lastRssiIn1_, lastRxUsed_, lastRssiIn1_, lastRssiIn2_};
    reply.parts.push_back({at + 1000, EncodeResponse(deviceId_, 0xDD, 0, rssi)});
  }
  return reply;
}
