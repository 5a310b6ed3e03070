#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/engine/cycle_record.h"
#include "monitor/engine/verdict.h"

// A monitoring report as its file lays it out: sections of rows of fields, in file order. The
// CSV writer, the HTML writer and the reader of report files all go through it, so a report's
// figures are the same texts wherever they are shown.
struct ReportSection {
  std::string name;  // "CREATE", "RS485", ..., "REPORT_TEST" (without the brackets)
  std::vector<std::vector<std::string>> rows;

  // The first value of the row whose first field is `key`; empty when there is none.
  const std::string& Value(const std::string& key) const;
};

// One record row: "DATA_NO", "UID", then each command's fields as the header names them.
using ReportRowVisitor = std::function<void(const std::vector<std::string>&)>;

// What a live run knows beyond the texts: its cycles and statistics at full precision (the texts
// are rounded to the display format and cap the times at 9999). The charts take their numbers
// from here when it is there, as the chart window does.
struct ReportFigures {
  using CycleVisitor = std::function<void(const CycleRecord&)>;
  // Hands every cycle in order; false when stored records could not all be read back.
  std::function<bool(const CycleVisitor&)> forEachCycle;
  struct Stats {
    int count = 0;
    double average = 0, deviation = 0;
  };
  Stats time[kCommandCount];  // of the passed commands' times, ms
  VerdictFigures verdict[kCommandCount];
};

struct ReportModel {
  std::vector<ReportSection> head;        // [CREATE] to [TEST]
  std::vector<std::string> recordHeader;  // the header row of [REPORT_EACH]
  // Hands every record row in order; false when stored records could not all be read back.
  std::function<bool(const ReportRowVisitor&)> forEachRecord;
  std::vector<ReportSection> tail;       // [REPORT_TIME] to [REPORT_TEST]
  std::optional<ReportFigures> figures;  // a live run's; none for a report read from a file
  bool partial = false;                  // read from a report that was cut short
  std::size_t records = 0;               // how many records there are; 0 where not known

  // The section of that name in the head or the tail; nullptr when there is none.
  const ReportSection* Find(const std::string& name) const;
};

// The name of the records' section.
inline constexpr const char* kRecordSection = "REPORT_EACH";
