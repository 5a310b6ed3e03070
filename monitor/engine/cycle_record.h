#pragma once

#include <array>
#include <cstdint>
#include <string>

// The three tested commands, as indices k everywhere in the store.
inline constexpr int kInventory = 0;
inline constexpr int kWrite = 1;
inline constexpr int kRead = 2;
inline constexpr int kCommandCount = 3;

// The commands' names as the report, the summaries and the charts write them, by k.
inline constexpr const char* kCommandNames[kCommandCount] = {"INVENTORY", "WRITE", "READ"};
// The commands' letters: the prefix of their record columns ("I_RESULT") and their members of a
// journal's cycle line.
inline constexpr const char* kCommandLetters[kCommandCount] = {"I", "W", "R"};

enum class CmdResult : uint8_t { kNone, kOk, kNg, kNgSize, kNgVerify };

// "OK", "NG", "NG(SIZE)", "NG(VERIFY)"; empty for kNone.
const char* ResultText(CmdResult result);
// Background of a current-value display for a result (0xBBGGRR).
uint32_t ResultColor(CmdResult result);
inline constexpr uint32_t kNeutralColor = 0x7E7E7E;

// One test cycle as the report lists it: UID, then for inventory, write and read their result,
// time, RSSI, RX input, RSSI_M and RSSI_A. Kept as the raw values the texts come from, so that a
// long run's records stay small; Field() gives the texts, as the table of record columns
// (record_columns.h) makes them.
struct CycleRecord {
  static constexpr int kFieldCount = 19;

  struct Command {
    CmdResult result = CmdResult::kNone;
    bool hasTime = false;
    bool hasRssi = false;
    uint8_t rssi = 0;
    uint8_t input = 0;
    uint8_t rssiM = 0;
    uint8_t rssiA = 0;
    uint16_t timeUnits = 0;
  };

  std::array<uint8_t, 8> uid{};  // least significant byte first
  bool hasUid = false;
  Command cmd[kCommandCount];

  // Field i (0 UID, then 1 + 6k + j with j = result, time, RSSI, RX input, RSSI_M, RSSI_A);
  // empty where nothing was measured.
  std::string Field(int i) const;
};
