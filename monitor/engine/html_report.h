#pragma once

#include <string>

#include "monitor/engine/report_model.h"

// The HTML report: one self-contained page (no script, style or font from anywhere else) with
// the report's header data and settings, its three summary tables and, per command, the charts of
// the processing time and the RSSI over the cycles and the histogram of the processing times.
// The charts are inline SVG written here, so the page shows them with scripts off and prints
// them; a small inline script adds zoom on the series (drag over a range, double-click for the
// whole run) from the per-cycle values the page carries. Every figure is a text of the model,
// so the page shows what the CSV of the same report holds, to the digit.
std::string HtmlReportText(const ReportModel& model);

// Writes the page to `path` whole or not at all. False when it was not written (or when the
// model's records could not all be read back).
bool WriteHtmlReport(const std::string& path, const ReportModel& model);

// True when `path` names an HTML file (".html" or ".htm", any case).
bool IsHtmlPath(const std::string& path);
