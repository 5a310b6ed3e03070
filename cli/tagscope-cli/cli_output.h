#pragma once

#include <string>

class TestSequencer;

// One line of the progress display: a bar of the cycles done of the test count, the pass counts
// and ratios of the three commands, the elapsed time.
std::string ProgressLine(const TestSequencer& seq, int width = 30);

// The final summary: the time, RSSI and rating tables of the report and the report's path (or
// nothing of it when `reportPath` is empty).
std::string SummaryText(const TestSequencer& seq, const std::string& reportPath);
