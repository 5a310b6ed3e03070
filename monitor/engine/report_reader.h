#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "monitor/engine/report_model.h"

// A monitoring report read back from its CSV file: every report this program or the earlier
// monitoring software wrote, with or without the AUX fields, and such a report after a
// spreadsheet saved it again (quotes only where needed, padded or trimmed rows, no empty last
// line). A file that is not laid out as a report is refused with the line where it stops being
// one; a report cut short is refused too unless it is read as partial.
class ReportFile {
 public:
  struct Options {
    // Reads what there is of a report that was cut short (an interrupted copy, a full disk): the
    // records up to the cut, without the summary sections, a torn last line left out.
    bool partial = false;
  };

  // False with `error` set when the file cannot be read or is not a report.
  bool Read(const std::string& path, std::string& error) { return Read(path, error, Options{}); }
  bool Read(const std::string& path, std::string& error, const Options& options);
  bool Parse(const std::string& text, std::string& error) { return Parse(text, error, Options{}); }
  bool Parse(const std::string& text, std::string& error, const Options& options);

  // The report, its records read from this object: valid while it lives and is not read again.
  ReportModel Model() const;
  std::size_t RecordCount() const { return recordCount_; }
  // A partial read that found the report cut short: what is missing.
  const std::string& Missing() const { return missing_; }

  // Where the summary sections do not agree with the records (a hand-edited report): one text
  // each; none for a report as the program wrote it.
  std::vector<std::string> Contradictions() const;

 private:
  bool Scan(std::istream& in, std::string& error, const Options& options);
  // The file (or the text) again, to read the records from.
  std::unique_ptr<std::istream> Source() const;

  ReportModel model_;
  // The records are not held: they are read again from where they begin, as often as asked.
  std::string path_;  // the file read; empty for a text parsed
  std::string text_;  // the text parsed
  std::streamoff recordsBegin_ = 0;
  std::size_t recordCount_ = 0;
  std::string missing_;
};

// The fields of a report line ("\"a\",\"b\""); false when it is not a line of quoted fields.
bool SplitReportLine(const std::string& line, std::vector<std::string>& fields);

// The fields of a CSV line (RFC 4180: a field in quotes where it needs them, "" for a quote in
// it). False for a quote that does not close. `allQuoted` tells whether every field was quoted,
// as the program writes them.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields, bool& allQuoted);
