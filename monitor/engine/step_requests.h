#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "monitor/settings/monitor_settings.h"

// Steps of a run: preparation 0-5, then per cycle the inventory (8), write (11) and read (14),
// each followed by its processing-time and RSSI queries.
inline constexpr int kStepNone = -1;
inline constexpr int kStepFirmware = 0;
inline constexpr int kStepRxInputSet = 1;
inline constexpr int kStepRxInputRead = 2;
inline constexpr int kStepProtocolSet = 3;
inline constexpr int kStepProtocolRead = 4;
inline constexpr int kStepRssiSelection = 5;
inline constexpr int kStepInventory = 8;
inline constexpr int kStepWrite = 11;
inline constexpr int kStepRead = 14;

// A request as a step sends it.
struct StepRequest {
  uint8_t command = 0;
  std::vector<uint8_t> data;
  uint32_t timeoutMs = 0;
};

// Size of the area that keeps the most recent write data for the read verification.
inline constexpr std::size_t kWriteDataSize = 65536;
// The setting whose value selects the RSSI reported while the RX input switches dynamically.
inline constexpr uint8_t kRssiSelectionSetting = 0x18;

// The low byte of a settings value, as a request carries it.
constexpr uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

// A time-out as the window timer takes it: settings are not range-checked, so a negative or
// huge sum must still give a sane timer period.
uint32_t TimerPeriod(int64_t ms);

// The request of step `step` with `settings`. The write (step 11) first fills the front of
// `writeData` (kWriteDataSize bytes) with fresh bytes of `random`: the data the read verifies.
StepRequest BuildStepRequest(const MonitorSettings& settings, int step,
                             std::vector<uint8_t>& writeData, std::minstd_rand& random);
