#pragma once

#include <array>
#include <cstdint>

#include "monitor/engine/measurement_store.h"

// A store holding `cycles` records of full cycles, every command measured; with `ngEvery` above
// 0, each command fails in one cycle of that many (the commands in different cycles).
inline void FillRun(MeasurementStore& store, int cycles, int ngEvery = 0) {
  store.ResetRun();
  for (int c = 0; c < cycles; ++c) {
    std::array<uint8_t, 8> uid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xE0};
    uid[0] = static_cast<uint8_t>(c);
    store.SetUid(uid);
    for (int k = 0; k < kCommandCount; ++k) {
      const bool ok = ngEvery <= 0 || (c + 7 * k) % ngEvery != 0;
      store.SetResult(k, ok ? CmdResult::kOk : CmdResult::kNg);
      store.CountExecution(k, ok);
      store.ShowCounts(k);
      store.RecordTime(k, static_cast<uint16_t>(40 + (c + k) % 64));
      store.RecordRssi(k, static_cast<uint8_t>(150 + c % 40), 0, 150, 130);
    }
    store.StoreRecord();
    store.CountCycle();
  }
  store.ShowElapsed(123456);
}
