#include "monitor/engine/record_columns.h"

#include <limits>

#include "monitor/engine/measurement_store.h"
#include "protocol/commands.h"

namespace {

using Command = CycleRecord::Command;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

bool Ran(const Command& c) { return c.result != CmdResult::kNone; }
bool HasTime(const Command& c) { return c.hasTime; }
bool HasRssi(const Command& c) { return c.hasRssi; }

std::string ResultField(const Command& c) { return ResultText(c.result); }
std::string TimeField(const Command& c) {
  return c.hasTime ? FormatTime(ProcessingTimeMs(c.timeUnits)) : std::string();
}
std::string InputField(const Command& c) {
  return c.hasRssi ? std::string(c.input == 0 ? "IN1" : "IN2") : std::string();
}
// The RSSI answer's numbers are written as they came.
template <uint8_t Command::*kValue>
std::string RssiNumberField(const Command& c) {
  return c.hasRssi ? std::to_string(c.*kValue) : std::string();
}

int NoNumber(const Command&) { return 0; }
int TimeUnits(const Command& c) { return c.timeUnits; }
template <uint8_t Command::*kValue>
int RssiNumber(const Command& c) {
  return c.*kValue;
}

double NoValue(const Command&) { return kNone; }
double TimeValue(const Command& c) { return c.hasTime ? ProcessingTimeMs(c.timeUnits) : kNone; }
template <uint8_t Command::*kValue>
double RssiValue(const Command& c) {
  return c.hasRssi ? c.*kValue : kNone;
}

}  // namespace

const CommandColumn kCommandColumns[kCommandColumnCount] = {
    {RecordField::kResult, "RESULT", false, "result", Ran, ResultField, NoNumber, NoValue},
    {RecordField::kTime, "TIME", false, "time_units", HasTime, TimeField, TimeUnits, TimeValue},
    {RecordField::kRssi, "RSSI", false, "rssi", HasRssi, RssiNumberField<&Command::rssi>,
     RssiNumber<&Command::rssi>, RssiValue<&Command::rssi>},
    {RecordField::kInput, "RX_INP", false, "input", HasRssi, InputField,
     RssiNumber<&Command::input>, RssiValue<&Command::input>},
    {RecordField::kRssiM, "RSSI_M", true, "rssi_m", HasRssi, RssiNumberField<&Command::rssiM>,
     RssiNumber<&Command::rssiM>, RssiValue<&Command::rssiM>},
    {RecordField::kRssiA, "RSSI_A", true, "rssi_a", HasRssi, RssiNumberField<&Command::rssiA>,
     RssiNumber<&Command::rssiA>, RssiValue<&Command::rssiA>},
};

static_assert(CycleRecord::kFieldCount == 1 + kCommandCount * kCommandColumnCount);

std::string ColumnName(int k, RecordField f) {
  return std::string(kCommandLetters[k]) + "_" + ColumnOf(f).name;
}

std::vector<RecordColumn> RecordColumns(bool aux) {
  std::vector<RecordColumn> columns = {{kNumberColumn}, {kUidColumn}};
  for (int k = 0; k < kCommandCount; ++k) {
    for (const CommandColumn& c : kCommandColumns) {
      if (aux || !c.auxOnly) columns.push_back({ColumnName(k, c.field), k, &c});
    }
  }
  return columns;
}

std::string ColumnText(const RecordColumn& c, const CycleRecord& r, std::size_t number) {
  if (c.column != nullptr) return c.column->text(r.cmd[c.k]);
  return c.name == kUidColumn ? r.Field(0) : std::to_string(number);
}

std::string CycleRecord::Field(int i) const {
  if (i == 0) return hasUid ? UidText(uid) : std::string();
  return kCommandColumns[(i - 1) % kCommandColumnCount].text(cmd[(i - 1) / kCommandColumnCount]);
}
