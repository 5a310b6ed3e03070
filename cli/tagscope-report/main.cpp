// tagscope-report [--partial] [LIMITS] CSV [HTML]: the HTML report of a monitoring report CSV, any
// this program or the earlier monitoring software wrote, also after a spreadsheet saved it again.
// The HTML goes beside the CSV (its extension replaced by .html) unless a path is given. With two
// reports or more and -o HTML: the page that compares them; with a folder: the overview of the
// batches of a permanent-mode run. Exit 0 when
// written, 2 for a bad command line, 3 when the CSV cannot be read or is not a report, 4 when the
// HTML cannot be written.
// tagscope-report --recover JOURNAL [OUT.csv]: the report, CSV and HTML, of the cycles a run's
// journal holds, for a run that was cut off before it could write its own; exit 5 when the
// journal is in use (its run goes on). LIMITS (--min-pass, --max-time, --min-rssi, as tagscope-cli
// takes them) give the page of one report its verdict.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/console_output.h"
#include "base/path_join.h"
#include "base/string_table.h"
#include "base/utf8_args.h"
#include "base/utf8_path.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/journal_recovery.h"
#include "monitor/engine/report_reader.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_journal.h"
#include "resources/string_tables.h"

namespace {

constexpr int kExitWritten = 0, kExitUsage = 2, kExitNotReport = 3, kExitNotWritten = 4,
              kExitInUse = 5;

const char kUsage[] =
    "usage: tagscope-report [--partial] [LIMITS] CSV [HTML | -o HTML]\n"
    "       tagscope-report [--partial] CSV CSV [CSV ...] -o HTML\n"
    "       tagscope-report [--partial] FOLDER [-o HTML]\n"
    "       tagscope-report [LIMITS] --recover JOURNAL [OUT.csv]\n"
    "Writes the HTML report of a monitoring report CSV (default: the CSV's name with .html),\n"
    "or with two reports or more one page that compares them, the first the reference, or of\n"
    "the reports of a permanent-mode folder one overview of its batches (default: the folder's\n"
    "overview.html).\n"
    "A report a spreadsheet saved again is read too; where its summary does not agree with its\n"
    "records, a warning says so. A report cut short is refused unless --partial is given, which\n"
    "reports the records up to the cut.\n"
    "With --recover: writes the report a run would have written after the last cycle its\n"
    "journal holds (a run cut off by a crash, a power cut or a kill), as CSV and beside it as\n"
    "HTML (default: the journal's name with .csv, never over an existing file). A journal\n"
    "that is still written (its run goes on in tagscope or tagscope-cli) is refused.\n"
    "LIMITS, for the verdict at the top of one report's page (as tagscope-cli judges a run):\n"
    "  --min-pass PERCENT  an enabled command fails when it passed less than PERCENT (0 to 100)\n"
    "  --max-time CMD=MS   CMD (INVENTORY, WRITE or READ) fails when a passed command took\n"
    "                      longer than MS milliseconds (may be repeated)\n"
    "  --min-rssi CMD=VALUE  CMD fails when a passed command's RSSI was below VALUE (0 to 255)\n"
    "Without them the page shows the pass ratios alone.\n"
    "--lang en|ja: the language of the report's texts taken from the monitoring program\n"
    "(default: CORVANE_LANG, then debug.ini [DEBUG] LANG, then ja).\n"
    "Exit status: 0 written, 2 bad command line, 3 a CSV or journal that cannot be read or is\n"
    "none, 4 the output cannot be written, 5 the journal is in use (its run goes on, or\n"
    "another program recovers it now).\n";

int Recover(const std::vector<std::string>& args, const VerdictLimits& limits) {
  if (args.size() < 2 || args.size() > 3 || args[1].empty()) {
    PutText(stderr, kUsage);
    return kExitUsage;
  }
  const std::string& journal = args[1];
  const std::string csv = args.size() == 3 ? args[2] : UnusedRecoveryPath(journal);
  if (ReplacesJournal(journal, csv)) {
    PrintText(stderr, "tagscope-report: the report would replace the journal: %s\n",
              journal.c_str());
    return kExitUsage;
  }
  // Held while the report is made: a window starting now does not offer the journal meanwhile.
  LogClaim claim;
  std::string error;
  switch (claim.Claim(journal, error)) {
    case LogClaim::Result::kClaimed:
      break;
    case LogClaim::Result::kInUse:
      PrintText(stderr,
                "tagscope-report: %s is in use: its run goes on (in tagscope or "
                "tagscope-cli), or another program recovers it now; nothing was written\n",
                journal.c_str());
      return kExitInUse;
    case LogClaim::Result::kMissing:
      PrintText(stderr, "tagscope-report: %s: cannot be read (no such file)\n", journal.c_str());
      return kExitNotReport;
    case LogClaim::Result::kFailed:
      PrintText(stderr, "tagscope-report: %s\n", error.c_str());
      return kExitNotReport;
  }
  RecoveredRun run;
  if (!run.Read(journal, error)) {
    PrintText(stderr, "tagscope-report: %s\n", error.c_str());
    return kExitNotReport;
  }
  std::string failed;
  if (!WriteRecoveredReport(run, journal, csv, LocalTime(std::time(nullptr)), limits, failed)) {
    PrintText(stderr, "tagscope-report: %s: cannot be written\n", failed.c_str());
    return kExitNotWritten;
  }
  PrintText(stdout, "%s: %d cycles%s\n%s\n", csv.c_str(), run.Cycles(),
            run.Ended() ? " (the run had ended in order and written its own report)" : "",
            HtmlPathFor(csv).c_str());
  return kExitWritten;
}

// Reads one report CSV, telling what a reader of the page should know; false (told) when it is
// not a report.
bool ReadReport(const std::string& csv, const ReportFile::Options& reading, ReportFile& report) {
  std::string error;
  if (!report.Read(csv, error, reading)) {
    PrintText(stderr, "tagscope-report: %s\n", error.c_str());
    return false;
  }
  if (!report.Missing().empty()) {
    PrintText(stderr, "tagscope-report: %s: cut short, read as partial (missing: %s)\n",
              csv.c_str(), report.Missing().c_str());
  }
  // A hand-edited report is shown as it is, with word of what does not add up.
  for (const std::string& c : report.Contradictions()) {
    PrintText(stderr,
              "tagscope-report: %s: warning: the summary does not agree with the records: %s\n",
              csv.c_str(), c.c_str());
  }
  return true;
}

// The same file under another spelling (./r.csv, letter case on Windows) is the same file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code same;
  return a == b || std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), same);
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reports of a permanent-mode folder, in one overview; a CSV there that is not a report is
// passed over with a word.
int Overview(const std::string& folder, std::string output, const ReportFile::Options& reading) {
  std::vector<std::string> csvs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), ec)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".csv" && entry.is_regular_file(ec)) csvs.push_back(Utf8FromPath(entry.path()));
  }
  std::sort(csvs.begin(), csvs.end());
  if (output.empty()) output = JoinPath(folder, "overview.html");
  std::vector<std::unique_ptr<ReportFile>> reports;
  std::vector<NamedReport> batches;
  for (const std::string& csv : csvs) {
    auto report = std::make_unique<ReportFile>();
    if (!ReadReport(csv, reading, *report)) continue;
    batches.push_back(NamedReport{FileName(csv), report->Model()});
    reports.push_back(std::move(report));
  }
  if (batches.empty()) {
    PrintText(stderr, "tagscope-report: %s: no monitoring report in the folder\n", folder.c_str());
    return kExitNotReport;
  }
  if (!WriteHtmlOverview(output, batches)) {
    PrintText(stderr, "tagscope-report: %s: cannot be written\n", output.c_str());
    return kExitNotWritten;
  }
  PrintText(stdout, "%s: %zu batches\n", output.c_str(), batches.size());
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  UseUtf8Console();
  std::string language, languageError;
  if (!TakeLanguageOption(args, language, languageError)) {
    PrintText(stderr, "tagscope-report: %s\n%s", languageError.c_str(), kUsage);
    return kExitUsage;
  }
  InstallMonitorTexts(TextLanguageAtStart(language, "debug.ini"));
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PutText(stdout, kUsage);
    return kExitWritten;
  }
  // The limits, wherever they stand.
  VerdictLimits limits;
  for (std::size_t i = 0; i < args.size();) {
    if (!IsVerdictOption(args[i])) {
      ++i;
      continue;
    }
    std::string error;
    if (i + 1 >= args.size() || !TakeVerdictOption(args[i], args[i + 1], limits, error)) {
      PrintText(stderr, "tagscope-report: %s\n%s",
                (error.empty() ? args[i] + " needs a value" : error).c_str(), kUsage);
      return kExitUsage;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i + 2));
  }
  if (!args.empty() && args[0] == "--recover") return Recover(args, limits);
  ReportFile::Options reading;
  std::vector<std::string> files;
  std::string output;
  bool usage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--partial") {
      reading.partial = true;
    } else if (a == "-o" && i + 1 < args.size() && output.empty() && !args[i + 1].empty()) {
      output = args[++i];
    } else if (a.empty() || a[0] == '-') {
      usage = true;
    } else {
      files.push_back(a);
    }
  }
  // CSV [HTML], CSV -o HTML, or CSV CSV [CSV ...] -o HTML (the comparison).
  if (usage || files.empty() || (output.empty() && files.size() > 2)) {
    PutText(stderr, kUsage);
    return kExitUsage;
  }
  std::error_code folderError;
  const bool folder =
      files.size() == 1 && std::filesystem::is_directory(PathFromUtf8(files[0]), folderError);
  const bool compare = !output.empty() && files.size() > 1;
  if ((folder || compare) && limits.Any()) {
    PrintText(stderr, "tagscope-report: --min-pass, --max-time and --min-rssi judge one report\n");
    return kExitUsage;
  }
  if (folder) return Overview(files[0], output, reading);
  if (output.empty()) output = files.size() == 2 ? files[1] : HtmlPathFor(files[0]);
  if (!compare) files.resize(1);
  for (const std::string& csv : files) {
    if (SameFile(output, csv)) {
      PrintText(stderr, "tagscope-report: the HTML would replace the CSV: %s\n", csv.c_str());
      return kExitUsage;
    }
  }
  std::vector<std::unique_ptr<ReportFile>> reports;
  for (const std::string& csv : files) {
    reports.push_back(std::make_unique<ReportFile>());
    if (!ReadReport(csv, reading, *reports.back())) return kExitNotReport;
  }
  if (compare) {
    std::vector<NamedReport> named;
    for (std::size_t i = 0; i < files.size(); ++i) {
      named.push_back(NamedReport{FileName(files[i]), reports[i]->Model()});
    }
    if (!WriteHtmlCompare(output, named)) {
      PrintText(stderr, "tagscope-report: %s: cannot be written\n", output.c_str());
      return kExitNotWritten;
    }
    PrintText(stdout, "%s: %zu reports compared\n", output.c_str(), files.size());
    return kExitWritten;
  }
  HtmlReportOptions page;
  page.limits = limits;
  if (!WriteHtmlReport(output, reports[0]->Model(), page)) {
    PrintText(stderr, "tagscope-report: %s: cannot be written\n", output.c_str());
    return kExitNotWritten;
  }
  PrintText(stdout, "%s: %zu cycles\n", output.c_str(), reports[0]->RecordCount());
  return kExitWritten;
}
