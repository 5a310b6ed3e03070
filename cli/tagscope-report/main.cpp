// tagscope-report CSV [HTML]: the HTML report of a monitoring report CSV, any this program or
// the earlier monitoring software wrote. The HTML goes beside the CSV (its extension replaced by
// .html) unless a path is given. Exit 0 when written, 2 for a bad command line, 3 when the CSV
// cannot be read or is not a report, 4 when the HTML cannot be written.
// tagscope-report --recover JOURNAL [OUT.csv]: the report, CSV and HTML, of the cycles a run's
// journal holds, for a run that was cut off before it could write its own.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/string_table.h"
#include "base/utf8_args.h"
#include "base/utf8_path.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/report_reader.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_journal.h"
#include "resources/string_tables.h"

namespace {

constexpr int kExitWritten = 0, kExitUsage = 2, kExitNotReport = 3, kExitNotWritten = 4;

const char kUsage[] =
    "usage: tagscope-report CSV [HTML]\n"
    "       tagscope-report --recover JOURNAL [OUT.csv]\n"
    "Writes the HTML report of a monitoring report CSV (default: the CSV's name with .html).\n"
    "With --recover: writes the report a run would have written after the last cycle its\n"
    "journal holds (a run cut off by a crash, a power cut or a kill), as CSV and beside it as\n"
    "HTML (default: the journal's name with .csv, never over an existing file).\n"
    "--lang en|ja: the language of the report's texts taken from the monitoring program\n"
    "(default: CORVANE_LANG, then debug.ini [DEBUG] LANG, then ja).\n";

// `path` without its extension.
std::string StemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExt ? path.substr(0, dot) : path;
}

std::string HtmlPathFor(const std::string& csv) { return StemOf(csv) + ".html"; }

// A free name for the recovered report: `stem`.csv, else `stem`_2.csv, ...
std::string UnusedCsvPath(const std::string& journal) {
  const std::string stem = StemOf(journal);
  std::string path = stem + ".csv";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(PathFromUtf8(path), ec) ||
                  std::filesystem::exists(PathFromUtf8(HtmlPathFor(path)), ec);
       ++n) {
    path = stem + "_" + std::to_string(n) + ".csv";
  }
  return path;
}

int Recover(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || args[1].empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& journal = args[1];
  const std::string csv = args.size() == 3 ? args[2] : UnusedCsvPath(journal);
  const std::string html = HtmlPathFor(csv);
  std::error_code same;
  for (const std::string& out : {csv, html}) {
    if (out == journal ||
        std::filesystem::equivalent(PathFromUtf8(out), PathFromUtf8(journal), same)) {
      std::fprintf(stderr, "tagscope-report: the report would replace the journal: %s\n",
                   journal.c_str());
      return kExitUsage;
    }
  }
  RecoveredRun run;
  std::string error;
  if (!run.Read(journal, error)) {
    std::fprintf(stderr, "tagscope-report: %s\n", error.c_str());
    return kExitNotReport;
  }
  const std::tm when = LocalTime(std::time(nullptr));
  if (!WriteReport(csv, when, run.Report())) {
    std::fprintf(stderr, "tagscope-report: %s: cannot be written\n", csv.c_str());
    return kExitNotWritten;
  }
  if (!WriteHtmlReport(html, ReportModelOf(run.Report(), when))) {
    std::fprintf(stderr, "tagscope-report: %s: cannot be written\n", html.c_str());
    return kExitNotWritten;
  }
  std::printf("%s: %d cycles%s\n%s\n", csv.c_str(), run.Cycles(),
              run.Ended() ? " (the run had ended in order and written its own report)" : "",
              html.c_str());
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  UseUtf8Console();
  std::string language, languageError;
  if (!TakeLanguageOption(args, language, languageError)) {
    std::fprintf(stderr, "tagscope-report: %s\n%s", languageError.c_str(), kUsage);
    return kExitUsage;
  }
  InstallMonitorTexts(TextLanguageAtStart(language, "debug.ini"));
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return kExitWritten;
  }
  if (!args.empty() && args[0] == "--recover") return Recover(args);
  if (args.empty() || args.size() > 2 || args[0].empty() || args[0][0] == '-') {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& csv = args[0];
  const std::string html = args.size() == 2 ? args[1] : HtmlPathFor(csv);
  // The same file under another spelling (./r.csv, letter case on Windows) is the same file.
  std::error_code same;
  if (html == csv || std::filesystem::equivalent(PathFromUtf8(html), PathFromUtf8(csv), same)) {
    std::fprintf(stderr, "tagscope-report: the HTML would replace the CSV: %s\n", csv.c_str());
    return kExitUsage;
  }
  ReportFile report;
  std::string error;
  if (!report.Read(csv, error)) {
    std::fprintf(stderr, "tagscope-report: %s\n", error.c_str());
    return kExitNotReport;
  }
  if (!WriteHtmlReport(html, report.Model())) {
    std::fprintf(stderr, "tagscope-report: %s: cannot be written\n", html.c_str());
    return kExitNotWritten;
  }
  std::printf("%s: %zu cycles\n", html.c_str(), report.RecordCount());
  return kExitWritten;
}
