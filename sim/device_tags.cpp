// The device model's tag field: the tags present, their air time and signal, and the ISO15693
// commands that reach them.
#include <algorithm>

#include "sim/device_model.h"

namespace {

using namespace sim_status;

// This flag goes into d0 of a block command's answer and the error code into d1, so kIsoErrorFlag
// and kIsoNotSupported can share the value 0x01 without being confused.
constexpr uint8_t kIsoErrorFlag = 0x01;
constexpr uint8_t kIsoNotSupported = 0x01;
constexpr uint8_t kIsoNotRecognized = 0x02;
constexpr uint8_t kIsoUnknownError = 0x0F;
constexpr uint8_t kIsoBlockNotAvailable = 0x10;

}  // namespace

SimTag DeviceModel::MakeTag(int index, int blockCount, int blockBytes) {
  SimTag t;
  // E0 (ISO15693 tag) and a manufacturer code in the top bytes, a serial number below.
  const uint32_t serial = 0x10203040u + static_cast<uint32_t>(index) * 0x01010101u;
  // Least significant byte first: index 1 gives the serial 0x11213141 and so the bytes 41 31 21 11
  // 51 01 07 E0.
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
  // BlockAccess computes its offsets from blockCount and blockBytes and does not look at the
  // vector's size, so the three must change together.
  t.memory.assign(static_cast<std::size_t>(blockCount) * blockBytes, 0);
  // Each further tag is weaker, so index 1 gets 145 and 110. From index 7 on both levels are held
  // at 0 instead of going negative.
  t.rssiIn1 = std::max(0, 170 - 25 * index);
  t.rssiIn2 = std::max(0, 130 - 20 * index);
  return t;
}

// The pointers lead into tags_, so they hold only until that vector grows or shrinks. Callers
// fetch them anew for each command and check the request first, so a refused request takes no
// fault draw.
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
  // Five bytes make 44 bit times: 1,661 us with 1-out-of-4 coding and 26,584 us with 1-out-of-256.
  return static_cast<uint64_t>((bytes * 8 + 4) * bitUs);
}

// The request's own flags choose the answer's speed: 0x02 is the high data rate, 0x01 two
// sub-carriers. Twelve bytes at the high rate with one sub-carrier take 104 * 37.76, or 3,927 us.
uint64_t DeviceModel::ResponseAirUs(std::size_t bytes, uint8_t flags) const {
  const bool high = flags & 0x02;
  const bool dual = flags & 0x01;
  const double bitUs = high ? (dual ? 37.47 : 37.76) : (dual ? 149.9 : 151.0);
  return static_cast<uint64_t>((bytes * 8 + 8) * bitUs);
}

// Must run before a command adds lastTagUs_ to its delay. It also leaves the signal readings that
// Rssi reports later, so every path that reaches the tags ends here, with an empty `answered` when
// no tag could be understood.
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
  // The strongest tag counts on each input separately, so the two levels may come from different
  // tags.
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
    // Below 40 the other input is taken without checking that it is any better. With path 0, in1 =
    // 30 and in2 = 120, input 1 is used; with in2 = 10 it would be too.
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

// Reports what the last tag command left behind and measures nothing itself, so repeated queries
// give the same levels until another tag command or a power cycle.
DeviceModel::Answer DeviceModel::Rssi(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (!q.empty()) return Failed(a, kLength);
  const uint8_t used = lastRxUsed_ == 0 ? lastRssiIn1_ : lastRssiIn2_;
  // Setting 24 matters only with dynamic switching. Without it the unused input reads 0 and the
  // chosen input is reported.
  const bool maximum = rxDynamic_ && eeprom_[24] == 1;
  const uint8_t reported = maximum ? std::max(lastRssiIn1_, lastRssiIn2_) : used;
  a.data = {reported, lastRxUsed_, lastRssiIn1_, lastRssiIn2_};
  return a;
}

DeviceModel::Answer DeviceModel::Inventory(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  if (q.size() != 3) return Failed(a, kLength);
  // Accepted is only a request with the inventory flag 0x04, the command code 0x01 and an empty
  // mask.
  if (!(q[0] & 0x04) || q[1] != 0x01 || q[2] != 0) return Failed(a, kParameter);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  std::vector<SimTag*> present = TagsInField();
  // One exchange is a 5-byte request, a gap of 320 us and a 12-byte answer: 1,661 + 320 + 3,927 =
  // 5,908 us with 1-out-of-4 coding and a high-rate, single sub-carrier answer.
  const uint64_t round = RequestAirUs(5) + 320 + ResponseAirUs(12, q[0]);
  if (present.empty()) {
    // Nobody answers: the reader waits out its inventory time-out.
    FinishTagCommand(RequestAirUs(5) + 1000ull * eeprom_[32], present);
    a.status = kTagFailure;
    a.data = {0};
  } else if (present.size() > 1 && !resolveCollisions) {
    // Tags are present, but none was read, so the empty list makes a following RSSI query report
    // 0.
    FinishTagCommand(round, {});
    a.status = kTagFailure;
    a.data = {0};
  } else {
    // The single slot collides when several tags answer; each extra tag then costs an
    // anticollision round of its own, and the answer says a collision happened.
    FinishTagCommand(round * (2 * present.size() - 1), present);
    if (present.size() > 1) a.status = kTagFailure;
    // The count comes first, then 8 bytes per UID: two tags give 17 data bytes under status 0x80.
    a.data.push_back(static_cast<uint8_t>(present.size()));
    for (const SimTag* t : present) a.data.insert(a.data.end(), t->uid.begin(), t->uid.end());
  }
  a.delayUs += lastTagUs_;
  return a;
}

// Checks every tag before touching one, so an error leaves all memories as they were. An empty
// list returns 0, and TagResult then reports the missing tag. With several tags a write still
// reaches all of them, although the host is told of a failure.
uint8_t DeviceModel::BlockAccess(const std::vector<SimTag*>& tags, bool write, int first, int count,
                                 int bytesPerBlock, const uint8_t* data,
                                 std::vector<uint8_t>* out) {
  for (const SimTag* t : tags) {
    // With 28 blocks, first 27 and count 1 pass, while count 2 is refused.
    if (first + count > t->blockCount) return kIsoBlockNotAvailable;
    if (write && bytesPerBlock != t->blockBytes) return kIsoNotRecognized;
  }
  for (SimTag* t : tags) {
    const std::size_t offset = static_cast<std::size_t>(first) * t->blockBytes;
    const std::size_t size = static_cast<std::size_t>(count) * t->blockBytes;
    if (write) {
      // `data` must hold count * blockBytes bytes. The block size check above and the callers'
      // length checks ensure this.
      std::copy(data, data + size, t->memory.begin() + offset);
    } else if (out && t == tags.front()) {
      out->insert(out->end(), t->memory.begin() + offset, t->memory.begin() + offset + size);
    }
  }
  return 0;
}

// Builds the final answer of a block command from what BlockAccess returned. An ISO error is not a
// device error: the status stays 0 and the data carry the flag and the code. Only a missing tag or
// a collision sets kTagFailure. The answer gets its own overhead draw, which replaces the delay
// from the caller's Begin.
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
    // A zero in front means no ISO error, so reading one 8-byte block returns 9 data bytes.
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
  // With the option flag 0x40 the wait per written block is setting 34 in milliseconds, otherwise
  // 5 ms. Only the write commands use it.
  const uint64_t writeWaitUs = (flags & 0x40) ? 1000ull * eeprom_[34] : 5000;
  const int tagBytes = tags_.empty() ? 0 : tags_.front().blockBytes;
  switch (iso) {
    case 0x20:    // Read Single Block
    case 0x23: {  // Read Multiple Blocks
      if (q.size() != (iso == 0x20 ? 3u : 4u)) return Failed(a, kLength);
      // The request carries the number of blocks less one, so 0 asks for one block and 255 for
      // 256.
      const int count = iso == 0x20 ? 1 : q[3] + 1;
      std::vector<SimTag*> tags = TagsInField();
      std::vector<uint8_t> out;
      const uint8_t err = BlockAccess(tags, false, q[2], count, 0, nullptr, &out);
      // The 2 bytes added to the request are its CRC. An error answer has 4 bytes (flags, code,
      // CRC), a good one 3 plus the data.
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
      // Data that do not divide evenly, such as 17 bytes for 2 blocks, become -1. That matches no
      // tag's block size, so BlockAccess refuses them with an ISO error rather than a length
      // status.
      const int perBlock = bytes % count == 0 ? static_cast<int>(bytes / count) : -1;
      std::vector<SimTag*> tags = TagsInField();
      const uint8_t err =
          BlockAccess(tags, true, q[2], count, perBlock, q.data() + header, nullptr);
      // A refused write stores nothing and so costs no write wait.
      const uint64_t air = RequestAirUs(q.size() + 2) + writeWaitUs * (err ? 0 : count) + 320 +
                           ResponseAirUs(err ? 4 : 3, flags);
      (void)tagBytes;
      return TagResult(tags, err, air, {});
    }
    default: {
      // An unsupported code still goes on the air: it takes the usual fault draw, and with no tag
      // present the answer is a tag failure instead.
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
  // The whole range is checked at once, so one that runs past the last block returns no data even
  // if its first part would fit.
  const uint8_t err = BlockAccess(tags, false, first, count, 0, nullptr, &out);
  // The reader splits the transfer into Read Multiple Blocks of perCommand blocks each.
  const int commands = (count + perCommand - 1) / perCommand;
  // With no tag to ask, the block size given in the request serves for the timing.
  const int blockBytes = tags.empty() ? q[0] + 1 : tags.front()->blockBytes;
  uint64_t air = 0;
  for (int i = 0; i < commands; ++i) {
    // The last command takes the remainder: 10 blocks at 4 per command go as 4, 4 and 2.
    const int n = std::min(perCommand, count - i * perCommand);
    air += RequestAirUs(6) + 320 +
           ResponseAirUs(3 + static_cast<std::size_t>(n) * blockBytes, flags) + 200;
  }
  return TagResult(tags, err, air, std::move(out));
}

DeviceModel::Answer DeviceModel::ExtendedWrite(const std::vector<uint8_t>& q) {
  Answer a = Begin(deviceId_, 300);
  // The first test keeps q[0] and q[5] from being read in a short request. Two blocks of 8 bytes
  // (q[0] = 7, q[5] = 1) need 6 + 16 = 22 bytes.
  if (q.size() < 6 || q.size() != 6 + static_cast<std::size_t>(q[0] + 1) * (q[5] + 1))
    return Failed(a, kLength);
  if (protocolMode_ != 1) return Failed(a, kProtocol);
  const uint8_t flags = q[2];
  const int bytesPerBlock = q[0] + 1;
  const int perCommand = q[3] + 1;
  const int first = q[4];
  const int count = q[5] + 1;
  std::vector<SimTag*> tags = TagsInField();
  // Stored in one go, all blocks or none; the split into commands below affects only the time.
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
