/*
 * Looks up report sections and row values by linear search; the first match wins, and the head is
 * searched before the tail.
 */
#include "monitor/engine/report_model.h"

const std::string& ReportSection::Value(const std::string& key) const {
  // Static because a reference to it is returned.
  static const std::string kNone;
  for (const std::vector<std::string>& row : rows) {
    if (row.size() >= 2 && row[0] == key) return row[1];
  }
  return kNone;
}

const ReportSection* ReportModel::Find(const std::string& name) const {
  for (const std::vector<ReportSection>* part : {&head, &tail}) {
    for (const ReportSection& s : *part) {
      if (s.name == name) return &s;
    }
  }
  return nullptr;
}
