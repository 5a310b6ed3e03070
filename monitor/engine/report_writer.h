#pragma once

#include <ctime>
#include <string>

#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_model.h"
#include "monitor/settings/monitor_settings.h"

// Everything a monitoring report documents.
struct ReportData {
  const MonitorSettings* settings = nullptr;
  const MeasurementStore* store = nullptr;
  std::string versionText;   // the program's version text
  std::string firmwareText;  // of the last preparation, empty if none
  int rssiSelection = 0;     // setting 24 as read in the preparation
  int testCount = 0;
  bool aux = false;  // per-cycle lines with RSSI_M and RSSI_A
};

// The report of `data` saved at `when`, section by section. Its records are read from the store
// when the model is walked: the store must outlive it and stay as it is meanwhile.
ReportModel ReportModelOf(const ReportData& data, const std::tm& when);

// The report as text, "\n" line ends.
std::string ReportText(const ReportData& data, const std::tm& when);

// Writes the report (CR LF line ends) to `path`: whole or not at all, an earlier file of that name
// is kept when the new one cannot be written. False when it was not written.
bool WriteReport(const std::string& path, const std::tm& when, const ReportData& data);

// "%Y%m%d%H%M%S.csv" of `when`: the name a report saved at that moment gets.
std::string ReportFileName(const std::tm& when);

// The path of a new report of `when` in `folder`. Names go by the second, so when a file of that
// name exists already (an earlier report of the same second) the name gets "_2", "_3", ... before
// its extension rather than replacing that report.
std::string UnusedReportPath(const std::string& folder, const std::tm& when);

// Local time of a time stamp.
std::tm LocalTime(std::time_t t);
