#include "monitor/engine/report_reader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/utf8_path.h"

namespace {

// The record section's header: "DATA_NO", "UID", then fields of the three commands.
bool IsRecordHeader(const std::vector<std::string>& row) {
  if (row.size() < 3 || row[0] != "DATA_NO" || row[1] != "UID") return false;
  for (std::size_t i = 2; i < row.size(); ++i) {
    const std::string& f = row[i];
    if (f.size() < 3 || f[1] != '_' || (f[0] != 'I' && f[0] != 'W' && f[0] != 'R')) return false;
  }
  return true;
}

// A section heading "\"[NAME]\"": the name, or empty.
std::string SectionName(const std::string& line) {
  if (line.size() < 5 || line.compare(0, 2, "\"[") != 0 ||
      line.compare(line.size() - 2, 2, "]\"")) {
    return {};
  }
  return line.substr(2, line.size() - 4);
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

bool ReportFile::Read(const std::string& path, std::string& error) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  if (Parse(text, error)) return true;
  error = path + ": " + error;
  return false;
}

bool ReportFile::Parse(const std::string& text, std::string& error) {
  model_ = ReportModel{};
  records_.clear();
  std::size_t lineNumber = 0;
  auto refuse = [&](const std::string& why) {
    error = "not a monitoring report (line " + std::to_string(lineNumber) + ": " + why + ")";
    model_ = ReportModel{};
    records_.clear();
    return false;
  };

  ReportSection* section = nullptr;  // the open section; none after an empty line
  bool inRecords = false, recordsSeen = false;
  std::vector<std::string> fields;
  std::vector<std::size_t> numberColumns;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);

    if (line.empty()) {
      section = nullptr;
      inRecords = false;
      continue;
    }
    if (section == nullptr && !inRecords) {
      const std::string name = SectionName(line);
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
    if (!SplitReportLine(line, fields)) return refuse("a line of fields in double quotes expected");
    if (inRecords && model_.recordHeader.empty()) {
      if (!IsRecordHeader(fields)) return refuse("the [REPORT_EACH] header is not a report's");
      model_.recordHeader = fields;
      numberColumns = NumberColumns(fields);
    } else if (inRecords) {
      if (fields.size() != model_.recordHeader.size()) {
        return refuse("a record of " + std::to_string(fields.size()) + " fields, the header has " +
                      std::to_string(model_.recordHeader.size()));
      }
      for (std::size_t c : numberColumns) {
        if (!PlausibleMeasure(fields[c])) {
          return refuse("the " + model_.recordHeader[c] + " field \"" + fields[c] +
                        "\" is no measured value");
        }
      }
      records_.push_back(line.substr(1, line.size() - 2));
    } else {
      section->rows.push_back(fields);
    }
  }
  ++lineNumber;
  if (model_.head.empty()) return refuse("the file is empty");
  if (model_.recordHeader.empty()) return refuse("no [REPORT_EACH] section with its header");
  for (const char* name : {"REPORT_TIME", "REPORT_RSSI", "REPORT_RATING"}) {
    if (model_.Find(name) == nullptr) return refuse(std::string("no [") + name + "] section");
  }
  return true;
}

ReportModel ReportFile::Model() const {
  ReportModel model = model_;
  model.forEachRecord = [this](const ReportRowVisitor& visit) {
    std::vector<std::string> row;
    for (const std::string& inner : records_) {
      SplitReportLine("\"" + inner + "\"", row);
      visit(row);
    }
    return true;
  };
  return model;
}
