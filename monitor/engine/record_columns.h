#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"

// The per-cycle columns of the report, described once: what each column of a command is called,
// which value of the cycle record it holds, its text in the report, its number in the charts and
// its member in the run's journal. The CSV and HTML writers, the report reader, the journal and
// the charts all read this table, so a column cannot mean one thing in one of them and another
// elsewhere.

// The values of a command's part of the cycle record, in the order of its columns.
enum class RecordField : uint8_t { kResult, kTime, kRssi, kInput, kRssiM, kRssiA };

struct CommandColumn {
  RecordField field;
  const char* name;        // after the command's letter and "_": "RESULT" makes "I_RESULT"
  bool auxOnly;            // a column only of the debug switch AUX's layout
  const char* journalKey;  // the member of the command's object in a journal's cycle line
  // Whether the record holds the value: the command ran (result), its query was answered.
  bool (*measured)(const CycleRecord::Command&);
  // The report's text; empty where nothing was measured.
  std::string (*text)(const CycleRecord::Command&);
  // The whole number the journal keeps (the device's units for the time); not of the result.
  int (*raw)(const CycleRecord::Command&);
  // The number the charts draw (ms for the time); NaN where nothing was measured or for the
  // result.
  double (*value)(const CycleRecord::Command&);
};

inline constexpr int kCommandColumnCount = 6;
extern const CommandColumn kCommandColumns[kCommandColumnCount];

inline const CommandColumn& ColumnOf(RecordField f) { return kCommandColumns[static_cast<int>(f)]; }

// The header name of a command's column: "W_TIME".
std::string ColumnName(int k, RecordField f);

// The names of the cycle's own columns.
inline constexpr const char* kNumberColumn = "DATA_NO";
inline constexpr const char* kUidColumn = "UID";

// One column of [REPORT_EACH].
struct RecordColumn {
  std::string name;                       // "DATA_NO", "UID", "I_RESULT", ...
  int k = -1;                             // the command; -1 for DATA_NO and UID
  const CommandColumn* column = nullptr;  // the command's column; null for DATA_NO and UID
};

// The columns of [REPORT_EACH] in file order: DATA_NO, UID, then each command's result, time,
// RSSI and RX input, with `aux` followed by its RSSI_M and RSSI_A.
std::vector<RecordColumn> RecordColumns(bool aux);

// The text of column `c` for record `r`, the cycle numbered `number` (from 1).
std::string ColumnText(const RecordColumn& c, const CycleRecord& r, std::size_t number);
