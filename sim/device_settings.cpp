// The device model's settings store: the EEPROM settings, the device ID, the line settings and
// the factory reset, with the commands that read and write them.
#include <algorithm>

#include "sim/device_model.h"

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

}  // namespace

bool DeviceModel::ValidProtocol(uint8_t mode, uint8_t variant) {
  if (mode == 1) return variant <= 7;
  if (mode == 0 || mode == 2) return variant == 0;
  return false;
}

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

void DeviceModel::LoadFactorySettings() {
  for (const SettingInfo& s : kSettings) eeprom_[s.number] = s.factory;
}

void DeviceModel::ResetToFactory() {
  LoadFactorySettings();
  deviceId_ = 0;
  codes_ = DeviceLineCodes{};
  PowerCycle();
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
