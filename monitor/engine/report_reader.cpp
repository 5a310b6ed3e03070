#include "monitor/engine/report_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "base/utf8_path.h"
#include "monitor/engine/record_columns.h"

namespace {

// The record section's header: "DATA_NO", "UID", then fields of the three commands.
bool IsRecordHeader(const std::vector<std::string>& row) {
  if (row.size() < 3 || row[0] != kNumberColumn || row[1] != kUidColumn) return false;
  for (std::size_t i = 2; i < row.size(); ++i) {
    const std::string& f = row[i];
    if (f.size() < 3 || f[1] != '_') return false;
    const auto command = [&](const char* letter) { return f[0] == letter[0]; };
    if (std::none_of(std::begin(kCommandLetters), std::end(kCommandLetters), command)) return false;
  }
  return true;
}

}  // namespace

namespace {

// RFC 4180: every field in quotes, a quote inside doubled. False when the line is not that.
bool SplitQuotedFields(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    if (i >= line.size() || line[i] != '"') return false;
    std::string field;
    for (++i;; ++i) {
      if (i >= line.size()) return false;
      if (line[i] != '"') {
        field += line[i];
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        break;
      }
    }
    fields.push_back(std::move(field));
    ++i;  // past the closing quote
    if (i == line.size()) return true;
    if (line[i] != ',') return false;
    ++i;
  }
}

// The record columns that hold measured numbers: each command's time and RSSI fields.
std::vector<std::size_t> NumberColumns(const std::vector<std::string>& header) {
  std::vector<std::size_t> columns;
  for (std::size_t i = 2; i < header.size(); ++i) {
    const std::string name = header[i].substr(2);
    if (name == "TIME" || name.rfind("RSSI", 0) == 0) columns.push_back(i);
  }
  return columns;
}

// Whether a measured field can be one: empty (nothing measured), or anything but a number out of
// what a device measures. A text that is no number at all is shown as a gap, as it always was;
// "inf", "nan" and 1e39 would be taken for numbers and break every chart scaled by them.
constexpr double kLargestMeasure = 1e9;
bool PlausibleMeasure(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (r.ptr == text.data()) return true;  // no number
  if (r.ec == std::errc::result_out_of_range) return false;
  return r.ec != std::errc() || r.ptr != end ||
         (std::isfinite(v) && std::abs(v) <= kLargestMeasure);
}

}  // namespace

bool SplitReportLine(const std::string& line, std::vector<std::string>& fields) {
  if (SplitQuotedFields(line, fields)) return true;
  fields.clear();
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
  // The earlier monitoring software quoted its fields without escaping a quote inside one: for
  // its files "," between two quotes is the only separator.
  std::size_t start = 1;
  const std::size_t end = line.size() - 1;
  for (;;) {
    const std::size_t sep = line.find("\",\"", start);
    if (sep == std::string::npos || sep >= end) {
      fields.push_back(line.substr(start, end - start));
      return true;
    }
    fields.push_back(line.substr(start, sep - start));
    start = sep + 3;
  }
}

bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields, bool& allQuoted) {
  fields.clear();
  allQuoted = true;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      // Quoted: up to the quote that is not doubled.
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += line[i];
      }
      // Anything between the closing quote and the comma is kept as it stands.
      const std::size_t comma = line.find(',', i);
      field += line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      i = comma;
    } else {
      allQuoted = false;
      const std::size_t comma = line.find(',', i);
      field = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      i = comma;
    }
    fields.push_back(std::move(field));
    if (i == std::string::npos) return true;
    ++i;  // past the comma
  }
}

namespace {

// The trailing empty fields of a row as a spreadsheet pads it, dropped down to `keep` fields.
void DropTrailingEmpty(std::vector<std::string>& fields, std::size_t keep) {
  while (fields.size() > keep && fields.back().empty()) fields.pop_back();
}

// A record line of a spreadsheet fitted to the header's width: its padding dropped, the empty
// cells it left out put back. The program's own lines (every field quoted) must fit as they are.
bool FitRecord(std::vector<std::string>& fields, bool allQuoted, std::size_t width) {
  if (fields.size() == width) return true;
  if (allQuoted) return false;
  DropTrailingEmpty(fields, width);
  if (fields.size() > width) return false;
  fields.resize(width);
  return true;
}

const char* const kSummarySections[] = {"REPORT_TIME", "REPORT_RSSI", "REPORT_RATING"};

}  // namespace

bool ReportFile::Read(const std::string& path, std::string& error, const Options& options) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  text_.clear();
  path_ = path;
  if (Scan(in, error, options)) return true;
  error = in.bad() ? path + ": cannot be read" : path + ": " + error;
  path_.clear();
  return false;
}

bool ReportFile::Parse(const std::string& text, std::string& error, const Options& options) {
  path_.clear();
  text_ = text;
  std::istringstream in(text_);
  return Scan(in, error, options);
}

std::unique_ptr<std::istream> ReportFile::Source() const {
  if (!path_.empty()) {
    return std::make_unique<std::ifstream>(PathFromUtf8(path_), std::ios::binary);
  }
  return std::make_unique<std::istringstream>(text_);
}

bool ReportFile::Scan(std::istream& in, std::string& error, const Options& options) {
  model_ = ReportModel{};
  recordsBegin_ = 0;
  recordCount_ = 0;
  missing_.clear();
  std::size_t lineNumber = 0;
  auto refuse = [&](const std::string& why) {
    error = "not a monitoring report (line " + std::to_string(lineNumber) + ": " + why + ")";
    model_ = ReportModel{};
    recordCount_ = 0;
    missing_.clear();
    return false;
  };

  ReportSection* section = nullptr;  // the open section; none after an empty line
  bool inRecords = false, recordsSeen = false;
  std::vector<std::string> fields;
  std::vector<std::size_t> numberColumns;
  bool allQuoted = true;
  std::string line;
  std::streamoff offset = 0;  // where the line read next begins
  while (std::getline(in, line)) {
    // The last line of a file that ends without a line end: where a copy was cut, if anywhere.
    const bool torn = in.eof();
    const std::streamoff begin = offset;
    offset += static_cast<std::streamoff>(line.size()) + (torn ? 0 : 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    auto cut = [&] {
      missing_ = "line " + std::to_string(lineNumber) + " (cut short)";
      return true;
    };

    // A spreadsheet writes an empty row as a row of empty cells.
    if (line.find_first_not_of(',') == std::string::npos) {
      section = nullptr;
      inRecords = false;
      continue;
    }
    if (!SplitCsvLine(line, fields, allQuoted)) {
      if (options.partial && torn && cut()) break;
      return refuse("a line of fields in double quotes expected");
    }
    if (section == nullptr && !inRecords) {
      DropTrailingEmpty(fields, 1);
      const std::string& f = fields[0];
      const bool heading =
          fields.size() == 1 && f.size() >= 3 && f.front() == '[' && f.back() == ']';
      const std::string name = heading ? f.substr(1, f.size() - 2) : std::string();
      if (name.empty()) return refuse("a section heading such as \"[CREATE]\" expected");
      if (lineNumber == 1 && name != "CREATE") return refuse("the report starts with [CREATE]");
      if (name == kRecordSection) {
        if (recordsSeen) return refuse("a second [REPORT_EACH] section");
        recordsSeen = inRecords = true;
        continue;
      }
      std::vector<ReportSection>& part = recordsSeen ? model_.tail : model_.head;
      part.push_back(ReportSection{name, {}});
      section = &part.back();
      continue;
    }
    if (inRecords && model_.recordHeader.empty()) {
      DropTrailingEmpty(fields, 0);
      if (!IsRecordHeader(fields)) return refuse("the [REPORT_EACH] header is not a report's");
      model_.recordHeader = fields;
      numberColumns = NumberColumns(fields);
    } else if (inRecords) {
      const std::size_t width = model_.recordHeader.size();
      if (!FitRecord(fields, allQuoted, width)) {
        if (options.partial && torn && cut()) break;
        return refuse("a record of " + std::to_string(fields.size()) + " fields, the header has " +
                      std::to_string(width));
      }
      for (std::size_t c : numberColumns) {
        if (!PlausibleMeasure(fields[c])) {
          return refuse("the " + model_.recordHeader[c] + " field \"" + fields[c] +
                        "\" is no measured value");
        }
      }
      // The records are read again from the file when the page or a check wants them.
      if (recordCount_++ == 0) recordsBegin_ = begin;
    } else {
      // A key and its value, even an empty one; a summary row is fitted to its header below.
      if (!allQuoted) DropTrailingEmpty(fields, 2);
      section->rows.push_back(fields);
    }
  }
  if (in.bad()) return refuse("the file cannot be read to its end");
  ++lineNumber;
  if (model_.head.empty()) return refuse("the file is empty");
  std::string absent;
  if (model_.recordHeader.empty()) {
    if (!options.partial) return refuse("no [REPORT_EACH] section with its header");
    absent = "[REPORT_EACH]";
  }
  for (const char* name : kSummarySections) {
    if (model_.Find(name) != nullptr) continue;
    if (!options.partial) return refuse(std::string("no [") + name + "] section");
    absent += (absent.empty() ? "[" : ", [") + std::string(name) + "]";
  }
  // A spreadsheet trims the empty cells of a command that never passed: its summary rows get
  // the width of their header row back.
  for (ReportSection& s : model_.tail) {
    for (std::vector<std::string>& row : s.rows) {
      if (row.size() < s.rows[0].size()) row.resize(s.rows[0].size());
    }
  }
  if (!absent.empty()) missing_ += (missing_.empty() ? "" : "; ") + absent;
  model_.partial = !missing_.empty();
  return true;
}

ReportModel ReportFile::Model() const {
  ReportModel model = model_;
  model.records = recordCount_;
  model.forEachRecord = [this](const ReportRowVisitor& visit) {
    if (recordCount_ == 0) return true;
    const std::unique_ptr<std::istream> in = Source();
    if (!*in || !in->seekg(recordsBegin_)) return false;
    std::vector<std::string> row;
    std::string line;
    bool allQuoted = true;
    const std::size_t width = model_.recordHeader.size();
    for (std::size_t i = 0; i < recordCount_; ++i) {
      // A file changed since it was read: not the records that were checked.
      if (!std::getline(*in, line)) return false;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!SplitCsvLine(line, row, allQuoted) || !FitRecord(row, allQuoted, width)) return false;
      visit(row);
    }
    return true;
  };
  return model;
}

namespace {

// Half the step of the display format of a time (format F), the most its text is off by.
double HalfStep(double ms) { return ms < 10 ? 0.0005 : ms < 100 ? 0.005 : ms < 1000 ? 0.05 : 0.5; }

bool Number(const std::string& text, double& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return !text.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

}  // namespace

std::vector<std::string> ReportFile::Contradictions() const {
  std::vector<std::string> found;
  const std::vector<std::string>& h = model_.recordHeader;
  auto column = [&](int k, RecordField field) {
    const auto it = std::find(h.begin(), h.end(), ColumnName(k, field));
    return it == h.end() ? -1 : static_cast<int>(it - h.begin());
  };
  struct Tally {
    long executed = 0, passed = 0;
    double timeSum = 0, rssiSum = 0, worstStep = 0;
    long times = 0, rssis = 0;
    bool capped = false;
  } tally[kCommandCount];
  const ReportModel model = Model();
  long records = 0;
  model.forEachRecord([&](const std::vector<std::string>& row) {
    ++records;
    for (int k = 0; k < kCommandCount; ++k) {
      const int r = column(k, RecordField::kResult), t = column(k, RecordField::kTime),
                s = column(k, RecordField::kRssi);
      if (r < 0 || row[r].empty()) continue;
      Tally& c = tally[k];
      ++c.executed;
      if (row[r] != "OK") continue;
      ++c.passed;
      double v = 0;
      if (t >= 0 && Number(row[t], v)) {
        c.capped = c.capped || v >= 9999;
        c.timeSum += v;
        c.worstStep = std::max(c.worstStep, HalfStep(v));
        ++c.times;
      }
      if (s >= 0 && Number(row[s], v)) {
        c.rssiSum += v;
        ++c.rssis;
      }
    }
  });
  auto rowOf = [&](const char* section, int k) -> const std::vector<std::string>* {
    const ReportSection* s = model_.Find(section);
    if (s == nullptr) return nullptr;
    for (const auto& row : s->rows) {
      if (!row.empty() && row[0] == kCommandNames[k]) return &row;
    }
    return nullptr;
  };
  // A run that ended in a communication failure counted the commands of its last cycle, which
  // was never stored: its inventory one execution more than the records.
  double inventories = 0;
  const auto* inventoryRating = rowOf("REPORT_RATING", kInventory);
  const bool lastCycleUnstored = inventoryRating != nullptr && inventoryRating->size() >= 3 &&
                                 Number((*inventoryRating)[2], inventories) &&
                                 inventories == double(records + 1);
  for (int k = 0; k < kCommandCount; ++k) {
    const Tally& c = tally[k];
    const std::string who = std::string(kCommandNames[k]) + ": ";
    double pass = 0, exec = 0, ratio = 0, average = 0;
    // That cycle's pass; its sample, of a value nobody knows, moved the averages.
    bool unstored = false;
    if (const auto* row = rowOf("REPORT_RATING", k); row != nullptr && row->size() >= 4) {
      const bool hasPass = Number((*row)[1], pass), hasExec = Number((*row)[2], exec);
      unstored = lastCycleUnstored && hasPass && pass == c.passed + 1;
      if (hasPass && pass != c.passed && !unstored) {
        found.push_back(who + "PASS " + (*row)[1] + " in [REPORT_RATING], the records hold " +
                        std::to_string(c.passed) + " OK");
      }
      if (hasExec && exec < c.executed) {
        found.push_back(who + "EXEC " + (*row)[2] + " in [REPORT_RATING], the records hold " +
                        std::to_string(c.executed) + " results");
      }
      if (hasPass && hasExec && exec > 0 && Number((*row)[3], ratio) &&
          ratio != std::floor(pass * 100 / exec)) {
        found.push_back(who + "RATIO " + (*row)[3] + " in [REPORT_RATING], PASS/EXEC give " +
                        std::to_string(static_cast<long>(std::floor(pass * 100 / exec))));
      }
    }
    if (const auto* row = rowOf("REPORT_TIME", k); row != nullptr && row->size() >= 2 &&
                                                   Number((*row)[1], average) && c.times > 0 &&
                                                   !c.capped) {
      const double mean = c.timeSum / double(c.times);
      if (!unstored && std::abs(mean - average) > c.worstStep + HalfStep(average) + 1e-9) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", mean);
        found.push_back(who + "time AVERAGE " + (*row)[1] +
                        " in [REPORT_TIME], the records' times give " + text);
      }
    }
    if (const auto* row = rowOf("REPORT_RSSI", k);
        row != nullptr && row->size() >= 2 && Number((*row)[1], average) && c.rssis > 0) {
      const double mean = c.rssiSum / double(c.rssis);
      if (!unstored && std::abs(mean - average) > 0.005 + 1e-9) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", mean);
        found.push_back(who + "RSSI AVERAGE " + (*row)[1] +
                        " in [REPORT_RSSI], the records' RSSI give " + text);
      }
    }
  }
  return found;
}
