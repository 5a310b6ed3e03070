#pragma once

#include <cstdint>
#include <string>

#include "monitor/engine/cycle_record.h"

// What a cycle's record does not hold and its explanation needs: when the cycle began on the wall
// clock, how long each main command took as the host measured it, and why a command failed.
struct CycleDetail {
  struct Command {
    bool sent = false;         // the request went out in this cycle
    int64_t roundTripUs = -1;  // request sent to answer handled; -1: no answer
    std::string cause;         // empty unless the command failed
  };

  int64_t wallStartMs = 0;  // milliseconds since 1970 (UTC) when the inventory was sent
  uint32_t elapsedMs = 0;   // the run's running time when the cycle ended
  Command cmd[kCommandCount];
};

// The causes of a failed command.
namespace ng_cause {
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kBadFrame = "bad-frame";  // check byte, sum or layout
inline constexpr const char* kVerify = "verify";
inline constexpr const char* kSize = "size";
inline constexpr const char* kNoTag = "no-tag";
inline constexpr const char* kUidChanged = "uid-changed";  // verified against another tag's data
inline constexpr const char* kNotSent = "not-sent";        // the cycle's inventory failed
// "status:0xNN": the device's status code.
std::string Status(uint8_t status);
// "tags:N": an inventory that found N tags where one was expected.
std::string Tags(int count);
// "tag-error:0xNN": the tag answered the block command with its error flag and code NN.
std::string TagError(uint8_t code);
}  // namespace ng_cause

// ISO 8601 local time with milliseconds and the zone's offset: "2026-01-01T09:00:00.123+09:00".
std::string IsoLocalTime(int64_t msSinceEpoch);
