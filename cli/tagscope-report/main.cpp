// tagscope-report [--partial] CSV [HTML]: the HTML report of a monitoring report CSV, any this
// program or the earlier monitoring software wrote, also after a spreadsheet saved it again. The
// HTML goes beside the CSV (its extension replaced by .html) unless a path is given. Exit 0 when
// written, 2 for a bad command line, 3 when the CSV cannot be read or is not a report, 4 when the
// HTML cannot be written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/string_table.h"
#include "base/utf8_args.h"
#include "base/utf8_path.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/report_reader.h"
#include "resources/string_tables.h"

namespace {

constexpr int kExitWritten = 0, kExitUsage = 2, kExitNotReport = 3, kExitNotWritten = 4;

const char kUsage[] =
    "usage: tagscope-report [--partial] CSV [HTML]\n"
    "Writes the HTML report of a monitoring report CSV (default: the CSV's name with .html).\n"
    "A report a spreadsheet saved again is read too; where its summary does not agree with its\n"
    "records, a warning says so. A report cut short is refused unless --partial is given, which\n"
    "reports the records up to the cut.\n";

std::string HtmlPathFor(const std::string& csv) {
  const std::size_t slash = csv.find_last_of("/\\");
  const std::size_t dot = csv.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? csv.substr(0, dot) : csv) + ".html";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  UseUtf8Console();
  SetStringTable(MonitorStringTable());  // the page's headings
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return kExitWritten;
  }
  ReportFile::Options reading;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--partial") {
      reading.partial = true;
    } else if (a.empty() || a[0] == '-') {
      files.clear();
      break;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || files.size() > 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& csv = files[0];
  const std::string html = files.size() == 2 ? files[1] : HtmlPathFor(csv);
  // The same file under another spelling (./r.csv, letter case on Windows) is the same file.
  std::error_code same;
  if (html == csv || std::filesystem::equivalent(PathFromUtf8(html), PathFromUtf8(csv), same)) {
    std::fprintf(stderr, "tagscope-report: the HTML would replace the CSV: %s\n", csv.c_str());
    return kExitUsage;
  }
  ReportFile report;
  std::string error;
  if (!report.Read(csv, error, reading)) {
    std::fprintf(stderr, "tagscope-report: %s\n", error.c_str());
    return kExitNotReport;
  }
  if (!report.Missing().empty()) {
    std::fprintf(stderr, "tagscope-report: %s: cut short, read as partial (missing: %s)\n",
                 csv.c_str(), report.Missing().c_str());
  }
  // A hand-edited report is shown as it is, with word of what does not add up.
  for (const std::string& c : report.Contradictions()) {
    std::fprintf(stderr,
                 "tagscope-report: %s: warning: the summary does not agree with the records: %s\n",
                 csv.c_str(), c.c_str());
  }
  if (!WriteHtmlReport(html, report.Model())) {
    std::fprintf(stderr, "tagscope-report: %s: cannot be written\n", html.c_str());
    return kExitNotWritten;
  }
  std::printf("%s: %zu cycles\n", html.c_str(), report.RecordCount());
  return kExitWritten;
}
