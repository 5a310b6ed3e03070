#include <optional>

#include "base/host.h"
#include "base/string_table.h"
#include "base/view.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/journal_details.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/sequencer.h"

// The run's reports: the save button's, the endless mode's automatic one after every batch, and
// the notice of one that could not be written.

ReportData TestSequencer::Report() const {
  ReportData data;
  data.settings = &settings_;
  data.store = &store_;
  data.versionText = versionText;
  data.firmwareText = firmware_;
  data.rssiSelection = rssiSelection_;
  data.testCount = testCount_;
  data.aux = debug_.aux != 0;
  return data;
}

bool TestSequencer::WriteReportTo(const std::string& path, const std::tm& when) const {
  return WriteReport(path, when, Report());
}

bool TestSequencer::WriteHtmlReportTo(const std::string& path, const std::tm& when,
                                      const VerdictLimits& limits) const {
  HtmlReportOptions page;
  page.limits = limits;
  // Read back from its file: the journal's lines reach the system as they are written, and
  // the page costs no memory for them while the run goes on.
  JournalDetails details;
  const std::string journal = journalPath ? journalPath() : std::string();
  std::string unread;  // without the details the page says that they are not known
  if (!journal.empty() && details.Read(journal, unread)) page.journal = &details;
  return WriteHtmlReport(path, ReportModelOf(Report(), when), page);
}

bool TestSequencer::OnSave() {
  const std::tm when = LocalTime(wallClock());
  FileDialogRequest request;
  // CSV first: the default; the HTML report of the same run beside it.
  request.filter = LoadText(str::kCsvFilter) + LoadText(str::kHtmlFilter);
  request.defaultExt = "csv";
  request.initialPath = ReportFileName(when);
  const std::optional<std::string> path = host_.SaveFileDialog(request);
  if (!path) return false;
  if (IsHtmlPath(*path) ? WriteHtmlReportTo(*path, when) : WriteReportTo(*path, when)) {
    ShowReportNotice(std::string());
    return true;
  }
  host_.MessageBox(LoadText(str::kReportNotWritten) + *path, LoadText(str::kCaption),
                   MsgButtons::kOk, MsgIcon::kError);
  return false;
}

// The endless mode's report after every batch. A batch whose report could not be written stays:
// its records go into the next report that succeeds. The failure is told on the window and the
// run goes on: an unattended run must not wait for someone to acknowledge a box (a network share
// that dropped out would halt a weekend run at its first batch).
void TestSequencer::AutoReport() {
  const std::tm when = LocalTime(wallClock());
  // A batch that ends within the same second as the one before keeps that batch's report.
  const std::string path = UnusedReportPath(debug_.csvAutoSave, when);
  const bool written = WriteReportTo(path, when);
  if (onAutoReport) onAutoReport(path, written);
  if (written) {
    store_.ResetRun();
    for (RunObserver* o : observers) o->BatchReported(*this, path);
    batchEnd_ = testCount_;
    // The next batch's elapsed time starts at 0, whatever pauses the reported one had.
    accumulatedMs_ = 0;
    runStartMs_ = host_.Now();
    ShowReportNotice(std::string());
  } else {
    batchEnd_ += testCount_;
    // The texts of the box, without its blank line: the notice has the room of a header line.
    std::string kept = LoadText(str::kReportKept);
    kept.erase(0, kept.find_first_not_of('\n'));
    ShowReportNotice(LoadText(str::kReportNotWritten) + path + "\n" + kept);
  }
}

void TestSequencer::ShowReportNotice(const std::string& text) {
  noticeText_ = text;
  if (waitingForPort_) return;  // shown once the port is back
  view_.SetText(ctl::kReportNotice, text);
  view_.SetVisible(ctl::kReportNotice, !text.empty());
}
