/*
 * Turns a run recovered from a journal into a CSV report and an HTML page beside it. Both outputs
 * share one stem, so the checks for a free name and for overwriting the journal look at the pair,
 * not at the CSV alone. The page also takes limits and, where the journal can be read, its
 * details.
 */
#include "monitor/engine/journal_recovery.h"

#include <algorithm>
#include <filesystem>

#include "base/utf8_path.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/journal_details.h"
#include "monitor/engine/report_writer.h"

namespace {

// `path` without its extension.
std::string StemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot in a folder name is no extension: "runs.old/log" comes back whole.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExt ? path.substr(0, dot) : path;
}

}  // namespace

std::string HtmlPathFor(const std::string& csv) { return StemOf(csv) + ".html"; }

std::string UnusedRecoveryPath(const std::string& journal) {
  const std::string stem = StemOf(journal);
  std::string path = stem + ".csv";
  std::error_code ec;
  // A name is free only when neither the CSV nor its page exists: for "run.journal" it tries
  // run.csv, then run_2.csv, run_3.csv and so on.
  for (int n = 2; std::filesystem::exists(PathFromUtf8(path), ec) ||
                  std::filesystem::exists(PathFromUtf8(HtmlPathFor(path)), ec);
       ++n) {
    path = stem + "_" + std::to_string(n) + ".csv";
  }
  return path;
}

bool ReplacesJournal(const std::string& journal, const std::string& csv) {
  std::error_code same;
  for (const std::string& out : {csv, HtmlPathFor(csv)}) {
    // Equal text settles it without touching the disk; equivalent() finds the same file under
    // another spelling or a link, and gives false for an output that does not exist yet.
    if (out == journal ||
        std::filesystem::equivalent(PathFromUtf8(out), PathFromUtf8(journal), same)) {
      return true;
    }
  }
  return false;
}

bool WriteRecoveredReport(const RecoveredRun& run, const std::string& journal,
                          const std::string& csv, const std::tm& when, const VerdictLimits& limits,
                          std::string& failed) {
  // A CSV named like a page would be replaced by its own page: nothing is written.
  if (IsHtmlPath(csv) || !WriteReport(csv, when, run.Report())) {
    failed = csv;
    return false;
  }
  const std::string html = HtmlPathFor(csv);
  JournalDetails details;
  HtmlReportOptions page;
  page.limits = limits;
  std::string unread;  // without the details the page says that they are not known
  if (details.Read(journal, unread)) page.journal = &details;
  // The page points into `details`, which therefore has to live until this call returns. On
  // failure the CSV already written stays.
  if (!WriteHtmlReport(html, ReportModelOf(run.Report(), when), page)) {
    failed = html;
    return false;
  }
  return true;
}

std::vector<std::string> JournalsIn(const std::string& folder) {
  std::vector<std::string> journals;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), ec)) {
    if (entry.path().extension() == ".journal" && entry.is_regular_file(ec)) {
      journals.push_back(Utf8FromPath(entry.path()));
    }
  }
  // Directory order is unspecified; sorting makes the list repeatable.
  std::sort(journals.begin(), journals.end());
  return journals;
}
