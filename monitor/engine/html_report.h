#pragma once

#include <string>
#include <vector>

#include "monitor/engine/report_model.h"
#include "monitor/engine/verdict.h"

class JournalDetails;

// What a report's page shows beside the report itself: the limits its verdict is judged by (none
// given: the pass ratios alone), and the run's journal, with the wall-clock times, round trips,
// causes of NG and port gaps that a report read from its CSV does not hold.
struct HtmlReportOptions {
  VerdictLimits limits;
  const JournalDetails* journal = nullptr;  // none: what only a journal knows is not known
};

// The HTML report: one self-contained page (no script, style or font from anywhere else) with
// the report's header data and settings, its three summary tables and, per command, the charts of
// the processing time and the RSSI over the cycles and the histogram of the processing times.
// The charts are inline SVG written here, so the page shows them with scripts off and prints
// them; a small inline script adds zoom on the series (drag over a range, double-click for the
// whole run) from the per-cycle values the page carries. Every figure is a text of the model,
// so the page shows what the CSV of the same report holds, to the digit.
std::string HtmlReportText(const ReportModel& model, const HtmlReportOptions& options = {});

// Writes the page to `path` whole or not at all. False when it was not written (or when the
// model's records could not all be read back).
bool WriteHtmlReport(const std::string& path, const ReportModel& model,
                     const HtmlReportOptions& options = {});

// One report of a comparison: its model and the name it goes by (its file's name).
struct NamedReport {
  std::string name;
  ReportModel model;
};

// The comparison page of two or more runs (firmware versions, tag positions, devices): their
// summaries side by side with each run's difference from the first (better green, worse red),
// the processing-time distribution of each command with every run overlaid, and their settings
// with the rows that differ marked. Self-contained as the report is.
std::string HtmlCompareText(const std::vector<NamedReport>& reports);
// False when it was not written (or a model's records could not all be read back).
bool WriteHtmlCompare(const std::string& path, const std::vector<NamedReport>& reports);

// The overview of the batches of a permanent-mode run (the reports of its folder): one row per
// batch in time order with its start, cycles, pass ratios and averages, a trend chart per command
// across the batches, and the total of all cycles.
std::string HtmlOverviewText(const std::vector<NamedReport>& batches);
bool WriteHtmlOverview(const std::string& path, const std::vector<NamedReport>& batches);

// True when `path` names an HTML file (".html" or ".htm", any case).
bool IsHtmlPath(const std::string& path);
