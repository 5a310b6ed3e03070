/*
 * Formats the state of a TestSequencer as text for the terminal and prints nothing itself. main
 * redraws ProgressLine over the previous one while the run goes on, and prints SummaryText once
 * after it. Both take their figures from the sequencer's MeasurementStore, mostly as texts ready
 * for display.
 */
#include "cli/tagscope-cli/cli_output.h"

#include <array>
#include <cstdio>

#include "monitor/engine/sequencer.h"

namespace {

// The columns are padded to a fixed width, then the trailing blanks are cut, so a row with fewer
// columns ends at its last text.
std::string Row(const std::string& a, const std::string& b, const std::string& c,
                const std::string& d = std::string()) {
  char line[160];
  std::snprintf(line, sizeof line, "%-10s %-8s %-8s %s", a.c_str(), b.c_str(), c.c_str(),
                d.c_str());
  std::string s = line;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\n";
}

}  // namespace

std::string ProgressLine(const TestSequencer& seq, int width) {
  const MeasurementStore& store = seq.Store();
  // A count of 0 becomes 1, since the bar divides by it.
  const int total = seq.TestCount() > 0 ? seq.TestCount() : 1;
  // Keeps `done` within 0 to total, so the bar never outgrows its width. Dividing by total + 1
  // lets the last cycle fill it: 100 of 100 stays 100, where a remainder by 100 would give 0.
  const int done = store.CyclesDone() % (total + 1);
  const int filled = static_cast<int>(static_cast<long long>(done) * width / total);
  std::string line = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] ";
  line += std::to_string(store.CyclesDone()) + "/" + std::to_string(seq.TestCount());
  static constexpr const char* kShort[kCommandCount] = {"INV", "WR", "RD"};
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    if (t.counts.empty()) continue;
    line += std::string("  ") + kShort[k] + " " + t.counts + " " + t.ratio;
  }
  line += "  " + store.ElapsedText();
  if (seq.WaitingForPort()) line += "  waiting for " + seq.PortName();
  return line;
}

std::string SummaryText(const TestSequencer& seq, const std::string& reportPath) {
  const MeasurementStore& store = seq.Store();
  std::string out = "[REPORT_TIME]\n" + Row("COMMAND", "AVERAGE", "SIGMA", "3_SIGMA");
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out += Row(kCommandNames[k], t.timeAverage, t.timeDeviation, t.timeDeviation3);
  }
  out += "\n[REPORT_RSSI]\n" + Row("COMMAND", "AVERAGE", "SIGMA");
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out += Row(kCommandNames[k], t.rssiAverage, t.rssiDeviation);
  }
  out += "\n[REPORT_RATING]\n" + Row("COMMAND", "PASS", "EXEC", "RATIO");
  for (int k = 0; k < kCommandCount; ++k) {
    const std::array<std::string, 3> f = store.RatingFields(k);
    out += Row(kCommandNames[k], f[0], f[1], f[2]);
  }
  out += "\nelapsed: " + store.ElapsedText() + "\n";
  if (!reportPath.empty()) out += "report: " + reportPath + "\n";
  return out;
}
