#pragma once

#include <string>

#include "cli/tagscope-cli/run_summary.h"

class TestSequencer;
struct MonitorSettings;

// What the JUnit file tells beside the run's figures.
struct JunitContext {
  VerdictLimits limits;
  std::string startTime;   // the run's wall-clock start, ISO 8601
  std::string reportPath;  // empty: none written
  std::string runError;    // how the run failed (a communication failure); empty: it did not
};

// The run as JUnit XML, the form CI servers read: one testsuite for the run, one testcase per
// enabled command named by the command, failed with its verdict's failures, its figures as
// properties; every time in seconds. A run that failed as a whole gives each testcase an error.
std::string JunitXml(const TestSequencer& seq, const MonitorSettings& settings,
                     const JunitContext& context);

// "hh:mm:ss.mmm" (the hours of any length) in seconds; 0 for any other text.
double ElapsedSeconds(const std::string& text);
