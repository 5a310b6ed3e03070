// The device model's core: construction, the request line's way in and the command dispatch.
// The settings store (device_settings.cpp), the tag field with its ISO commands
// (device_tags.cpp) and the delivery with its faults (device_delivery.cpp) are its other parts.
#include "sim/device_model.h"

#include <algorithm>

#include "sim/response_frame.h"

namespace {

using namespace sim_status;

constexpr uint64_t kUnitNs = 244141;  // one unit of the processing-time answer, in ns (1/4096 s)

}  // namespace

int BitsPerCharacter(const LineSettings& line) {
  return 1 + line.dataBits + (line.parity != 0 ? 1 : 0) + (line.stopBits == 2 ? 2 : 1);
}

std::string DeviceReply::Text() const {
  std::string all;
  for (const ReplyPart& p : parts) all += p.text;
  return all;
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
  LoadFactorySettings();
  for (int i = 0; i < config.tagCount; ++i)
    tags_.push_back(MakeTag(i, config.blockCount, config.blockBytes));
  PowerCycle();
}

int DeviceModel::Percent(std::mt19937& rng) { return static_cast<int>(rng() % 100); }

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
