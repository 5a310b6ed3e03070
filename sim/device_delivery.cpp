// The device model's delivery: the answer frame as it leaves, with the faults drawn for it.
#include "sim/device_model.h"
#include "sim/response_frame.h"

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
