#include "monitor/engine/step_requests.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "link/device_frame.h"
#include "protocol/commands.h"

namespace {

uint32_t Allowance(const MonitorSettings& s) {
  return ResponseAllowanceMs(static_cast<uint32_t>(s.speed));
}

// The bit rate in the transfer-time terms; a rate that is not positive counts as 115,200, as an
// unknown rate does for the allowance, instead of dividing by zero.
double Baud(const MonitorSettings& s) { return s.speed > 0 ? s.speed : 115200.0; }

// Whole milliseconds of a transfer time computed in double precision. Unchecked block fields
// can make it far larger or smaller than a 64-bit count holds, where the conversion would be
// undefined; any value beyond 2^33 ms gives the same timer period once the time-out is added.
int64_t WholeMs(double ms) {
  constexpr double kBound = 8589934592.0;  // 2^33
  return static_cast<int64_t>(std::trunc(std::clamp(ms, -kBound, kBound)));
}

}  // namespace

uint32_t TimerPeriod(int64_t ms) {
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, 0x7FFFFFFF));
}

StepRequest BuildStepRequest(const MonitorSettings& s, int step, std::vector<uint8_t>& writeData,
                             std::minstd_rand& random) {
  const bool high = s.dataRate != 0;
  const bool dbl = s.subCarrier != 0;
  const int b = s.blockByte;
  StepRequest r;
  r.timeoutMs = Allowance(s);
  switch (step) {
    case kStepFirmware:
      r.command = kCmdFirmware;
      r.data = FirmwareQueryData();
      break;
    case kStepRxInputSet:
      r.command = kCmdRxInputSet;
      r.data = {LowByte(s.rxInputAuto), LowByte(s.rxInput)};
      break;
    case kStepRxInputRead:
      r.command = kCmdRxInputRead;
      break;
    case kStepProtocolSet:
      r.command = kCmdProtocolSet;
      r.data = ProtocolSetData(LowByte(s.protocol));
      break;
    case kStepProtocolRead:
      r.command = kCmdProtocolRead;
      break;
    case kStepRssiSelection:
      r.command = kCmdSettingRead;
      r.data = SettingReadData(kRssiSelectionSetting);
      break;
    case kStepInventory:
      r.command = kCmdInventory;
      r.data = InventoryData(InventoryFlags(high, dbl));
      r.timeoutMs = TimerPeriod(int64_t{Allowance(s)} + s.inventoryTimeout);
      break;
    case kStepWrite: {
      const BlockCommandSettings& w = s.write;
      const int header = w.cmd == 0 ? 3 : w.cmd == 1 ? 4 : 6;
      // The block fields come unchecked from the settings file: the data never exceeds what one
      // request frame carries, and a negative product is no data at all.
      const int64_t wanted = int64_t{b} * w.Blocks();
      const std::size_t count = static_cast<std::size_t>(
          std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(kMaxRequestData) - header));
      for (std::size_t i = 0; i < count; ++i) writeData[i] = static_cast<uint8_t>(random());
      const std::span<const uint8_t> bytes(writeData.data(), count);
      const uint8_t flags = WriteFlags(s.optionWrite != 0, high, dbl);
      if (w.cmd == 0) {
        r.command = kCmdIsoCommand;
        r.data = WriteSingleBlockData(flags, LowByte(w.singleStart), bytes);
      } else if (w.cmd == 1) {
        r.command = kCmdIsoCommand;
        r.data = WriteMultipleBlocksData(flags, LowByte(w.multipleStart), w.multipleBlock, bytes);
      } else {
        r.command = kCmdExtendedWrite;
        r.data =
            ExtendedWriteData(flags, ExtendedBlocks{b, w.cmdBlock, w.extStart, w.extBlock}, bytes);
      }
      const double n = static_cast<double>(r.data.size());
      r.timeoutMs =
          TimerPeriod(WholeMs(Allowance(s) + 10000.0 / Baud(s) * (2 * n + 64)) + w.timeout);
      break;
    }
    case kStepRead: {
      const BlockCommandSettings& rd = s.read;
      const uint8_t flags = ReadFlags(high, dbl);
      double e = 0;
      if (rd.cmd == 0) {
        r.command = kCmdIsoCommand;
        r.data = ReadSingleBlockData(flags, LowByte(rd.singleStart));
        e = 2.0 * b + 8;
      } else if (rd.cmd == 1) {
        r.command = kCmdIsoCommand;
        r.data = ReadMultipleBlocksData(flags, LowByte(rd.multipleStart), rd.multipleBlock);
        e = double{1.0} * b * rd.multipleBlock + 4;
      } else {
        r.command = kCmdExtendedRead;
        r.data = ExtendedReadData(flags, ExtendedBlocks{b, rd.cmdBlock, rd.extStart, rd.extBlock});
        e = double{1.0} * b * rd.extBlock + 6;
      }
      r.timeoutMs =
          TimerPeriod(WholeMs(Allowance(s) + 10000.0 / Baud(s) * (2 * e + 64)) + rd.timeout);
      break;
    }
    default:  // the queries of the cycle
      r.command = (step - kStepInventory) % 3 == 1 ? kCmdProcessingTime : kCmdRssi;
      break;
  }
  return r;
}
