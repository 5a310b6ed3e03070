#pragma once

#include <string>
#include <vector>

#include "monitor/engine/report_model.h"

// A monitoring report read back from its CSV file: every report this program or the earlier
// monitoring software wrote, with or without the AUX fields. A file that is not laid out as a
// report is refused with the line where it stops being one.
class ReportFile {
 public:
  // False with `error` set when the file cannot be read or is not a report.
  bool Read(const std::string& path, std::string& error);
  bool Parse(const std::string& text, std::string& error);

  // The report, its records read from this object: valid while it lives and is not read again.
  ReportModel Model() const;
  std::size_t RecordCount() const { return records_.size(); }

 private:
  ReportModel model_;
  std::vector<std::string> records_;  // each record line between its outer quotes
};

// The fields of a report line ("\"a\",\"b\""); false when it is not a line of quoted fields.
bool SplitReportLine(const std::string& line, std::vector<std::string>& fields);
