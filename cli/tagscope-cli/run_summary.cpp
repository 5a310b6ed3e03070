/*
 * Builds the JSON summary of a test run, and lists the commands whose share of passes falls under
 * a given percentage. Small helpers each turn one part of the measurement store, the settings or
 * the port gaps into a JSON fragment, and WriteSummaryJson joins these into one string. The cycle
 * details take another path: they are copied line by line from the journal straight into the
 * output file, after that string. The result counts as written only once the final commit
 * succeeds. CommandsBelow reads the same store but returns plain text lines.
 */
#include "cli/tagscope-cli/run_summary.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "base/atomic_file.h"
#include "base/profile_file.h"
#include "base/utf8_path.h"
#include "monitor/engine/json_text.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/commands.h"

namespace {

std::string Quoted(const std::string& text) { return JsonQuoted(text); }

// A decimal number as the report writes them ("-12", "6.917"); anything else is no number.
bool IsNumber(const std::string& text) {
  // The minus is skipped only when something follows it, so a lone "-" stays at index 0, finds no
  // digit and is refused.
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    // Digits are required on both sides of the point: "5." fails here and ".5" fails the check
    // above, as JSON allows neither.
    const std::size_t fraction = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == fraction) return false;
  }
  return i == text.size();
}

// The settings as the file holds them, section by section, in the file's order of keys.
std::string SettingsObject(const MonitorSettings& settings, int testCount) {
  MonitorSettings s = settings;
  // The count passed in replaces the one in the settings; working on a copy leaves the caller's
  // settings unchanged.
  s.testCount = testCount;
  ProfileDocument doc;
  WriteSettingsKeys(s, kMinSettingsVersion, doc);
  std::istringstream in(doc.Serialize());
  std::string out = "{", line;
  bool firstSection = true, firstKey = true;
  while (std::getline(in, line)) {
    // getline splits at the line feed only. A carriage return left in place would hide the closing
    // bracket of a section line and end up inside values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      // A section line also closes the section before it: the first gives "X": { and later ones
      // put }, in front. The key separator starts afresh with each section.
      out +=
          std::string(firstSection ? "" : "}, ") + Quoted(line.substr(1, line.size() - 2)) + ": {";
      firstSection = false;
      firstKey = true;
      continue;
    }
    // Only the first equals sign separates, so "A=b=c" gives the key A with the value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "VERSION") continue;  // the file's format, not a setting of the run
    // NAME stays a string even if it consists of digits, so its JSON type does not depend on its
    // content.
    out += std::string(firstKey ? "" : ", ") + Quoted(key) + ": " +
           (key != "NAME" && IsNumber(value) ? value : Quoted(value));
    firstKey = false;
  }
  // Without any section only the outer object is open; otherwise the last section must be closed
  // too.
  return out + (firstSection ? "}" : "}}");
}

}  // namespace

std::vector<std::string> CommandsBelow(const TestSequencer& seq, const MonitorSettings& settings,
                                       double percent) {
  std::vector<std::string> below;
  const MeasurementStore& store = seq.Store();
  for (int k = 0; k < kCommandCount; ++k) {
    if (!CommandEnabled(settings, k)) continue;
    const int exec = store.Executions(k), pass = store.Successes(k);
    // Multiplying instead of dividing keeps exact equality out of the list: 19 of 20 against 95
    // compares 1900 with 1900 and is not under, while against 96 it compares 1900 with 1920 and
    // is. An enabled command that never ran is under any percentage above zero.
    const bool under = exec == 0 ? percent > 0 : pass * 100.0 < percent * exec;
    if (!under) continue;
    const std::string ratio = store.RatingFields(k)[2];
    below.push_back(std::string(kCommandNames[k]) + " " + (ratio.empty() ? "-" : ratio) + "% (" +
                    std::to_string(pass) + "/" + std::to_string(exec) + ")");
  }
  return below;
}

namespace {

// Full-precision figures of a series, or null without a sample.
std::string Figures(const RunningStats& stats, const SampleHistogram& h, double (*value)(unsigned),
                    bool sigma3) {
  // The keys match those of a filled series, so a reader finds the same members either way, and
  // the histogram is not asked for values it does not have.
  if (stats.count == 0) {
    return std::string("{\"count\": 0, \"average\": null, \"sigma\": null") +
           (sigma3 ? ", \"sigma3\": null" : "") +
           ", \"min\": null, \"max\": null, \"p50\": null, \"p95\": null, \"p99\": null}";
  }
  std::string out = "{\"count\": " + std::to_string(stats.count) +
                    ", \"average\": " + JsonNumber(stats.Average()) +
                    ", \"sigma\": " + JsonNumber(stats.Deviation());
  if (sigma3) out += ", \"sigma3\": " + JsonNumber(3 * stats.Deviation());
  // Histogram values pass through the conversion function, while average and sigma are written as
  // the statistics give them, so those must already be in the reported unit.
  out += ", \"min\": " + JsonNumber(value(h.Min())) + ", \"max\": " + JsonNumber(value(h.Max()));
  for (const int p : {50, 95, 99}) {
    out += ", \"p" + std::to_string(p) + "\": " + JsonNumber(value(h.Percentile(p)));
  }
  return out + "}";
}

// The cast keeps the low 16 bits, so the units must not exceed 65535.
double TimeValue(unsigned units) { return ProcessingTimeMs(static_cast<uint16_t>(units)); }
double RssiValue(unsigned rssi) { return rssi; }

// Divides the stored figures by 1000 for the report's milliseconds: 2500 becomes 2.5.
std::string RoundTrips(const RoundTripStats& r) {
  if (r.stats.count == 0) return "{\"count\": 0, \"average\": null, \"min\": null, \"max\": null}";
  return "{\"count\": " + std::to_string(r.stats.count) +
         ", \"average\": " + JsonNumber(r.stats.Average() / 1000.0) +
         ", \"min\": " + JsonNumber(r.min / 1000.0) + ", \"max\": " + JsonNumber(r.max / 1000.0) +
         "}";
}

std::string Causes(const std::map<std::string, int>& causes) {
  std::string out = "{";
  // The map iterates in key order, so the same causes always appear in the same sequence. A length
  // above 1 means an entry already follows the opening brace.
  for (const auto& [cause, count] : causes) {
    out += (out.size() > 1 ? ", " : "") + Quoted(cause) + ": " + std::to_string(count);
  }
  return out + "}";
}

// Returns two members without braces around them, to be placed inside a command's object.
std::string VerdictJson(const Verdict& v) {
  if (!v.enabled) return "\"verdict\": null, \"verdict_failures\": []";
  std::string out = std::string("\"verdict\": ") + (v.pass ? "\"pass\"" : "\"fail\"") +
                    ", \"verdict_failures\": [";
  for (std::size_t i = 0; i < v.failures.size(); ++i) {
    out += (i ? ", " : "") + Quoted(v.failures[i]);
  }
  return out + "]";
}

// Hands the cycle lines of the journal that belong to the report (those after the last batch
// report) to `emit`, each without its line end. A line cut off by a crash is left out.
bool JournalCycles(const std::string& path, const std::function<void(const std::string&)>& emit) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  // Starting at -1 lets every line count when the journal has no batch line. With the last batch
  // at index 4, cycles are taken from index 5 on.
  long long lastBatch = -1, number = 0;
  while (std::getline(in, line)) {
    if (line.rfind("{\"type\":\"batch\"", 0) == 0) lastBatch = number;
    ++number;
  }
  // The first pass ends with the stream in a failed state; without clearing it the seek would fail
  // and the second pass would read nothing.
  in.clear();
  in.seekg(0);
  for (number = 0; std::getline(in, line); ++number) {
    // After a successful getline, eof is set only if the text ended without a line feed, which
    // marks the incomplete last line.
    if (number > lastBatch && !in.eof() && line.rfind("{\"type\":\"cycle\"", 0) == 0) emit(line);
  }
  return true;
}

}  // namespace

// The times the port was gone, each with its start and end, the port's names before and after
// (null when it did not come back), the system's reason and the cycles done before it.
std::string PortGaps(const std::vector<PortGap>& gaps) {
  std::string out = "[";
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    const PortGap& g = gaps[i];
    // An end time of zero means the gap is still open, so end and seconds become null. From 1000
    // to 3500 the length is 2.5 seconds.
    out +=
        std::string(i ? ",\n    " : "\n    ") +
        "{\"start\": " + Quoted(IsoLocalTime(g.startWallMs)) +
        ", \"end\": " + (g.endWallMs ? Quoted(IsoLocalTime(g.endWallMs)) : std::string("null")) +
        ", \"seconds\": " +
        (g.endWallMs ? JsonNumber((g.endWallMs - g.startWallMs) / 1000.0) : std::string("null")) +
        ", \"lost_port\": " + Quoted(g.lostPort) +
        ", \"returned_port\": " + (g.Returned() ? Quoted(g.returnedPort) : std::string("null")) +
        ", \"reason\": " + Quoted(g.reason) +
        ", \"cycles_before\": " + std::to_string(g.cyclesDone) + "}";
  }
  return out + (gaps.empty() ? "]" : "\n  ]");
}

// Returns false if the journal cannot be read or the commit fails. An empty journal path is no
// failure: the cycle details are then null.
bool WriteSummaryJson(const std::string& path, const TestSequencer& seq,
                      const MonitorSettings& settings, const SummaryContext& context) {
  const MeasurementStore& store = seq.Store();
  std::string out = "{\n";
  out += "  \"exit_status\": " + std::to_string(context.exitStatus) + ",\n";
  out += "  \"report\": " +
         (context.reportPath.empty() ? std::string("null") : Quoted(context.reportPath)) + ",\n";
  out += "  \"elapsed\": " + Quoted(store.ElapsedText()) + ",\n";
  out += "  \"cycles\": " + std::to_string(store.CyclesDone()) + ",\n";
  out += "  \"test_count\": " + std::to_string(seq.TestCount()) + ",\n";
  out += "  \"device\": {\"port\": " + Quoted(settings.name) +
         ", \"id\": " + std::to_string(settings.id) + ", \"firmware\": " +
         (seq.FirmwareText().empty() ? std::string("null") : Quoted(seq.FirmwareText())) + "},\n";
  // Null means no limit was set, which stays distinct from a limit of 0.
  out += "  \"stop_after_failures\": " +
         (context.stopAfterFailures ? std::to_string(*context.stopAfterFailures) : "null") +
         ", \"stopped_by_failures\": " + (context.stoppedByRule ? "true" : "false") + ",\n";
  out += "  \"reconnect_seconds\": " + std::to_string(context.reconnectSeconds) +
         ", \"port_gaps\": " + PortGaps(seq.Gaps()) + ",\n";
  out += "  \"commands\": {\n";
  for (int k = 0; k < kCommandCount; ++k) {
    // The ratio goes out unquoted, so this text must be a valid JSON number or empty.
    const std::string ratio = store.RatingFields(k)[2];
    out += "    " + Quoted(kCommandNames[k]) +
           ": {\"enabled\": " + (CommandEnabled(settings, k) ? "true" : "false") +
           ", \"executions\": " + std::to_string(store.Executions(k)) +
           ", \"passes\": " + std::to_string(store.Successes(k)) +
           ", \"ratio\": " + (ratio.empty() ? std::string("null") : ratio) + ", " +
           VerdictJson(VerdictOf(store, settings, context.limits, k)) + ",\n      \"time\": " +
           Figures(store.TimeStats(k), store.TimeHistogram(k), TimeValue, true) +
           ",\n      \"rssi\": " +
           Figures(store.RssiStats(k), store.RssiHistogram(k), RssiValue, false) +
           ",\n      \"round_trip_ms\": " + RoundTrips(store.RoundTrip(k)) +
           ", \"causes\": " + Causes(store.Causes(k)) + "}" + (k + 1 < kCommandCount ? "," : "") +
           "\n";
  }
  out += "  },\n";
  out += "  \"settings\": " + SettingsObject(settings, seq.TestCount()) + ",\n";

  AtomicFileWriter file(path);
  // The text so far ends in a comma with the outer object open, so each successful branch below
  // must add the last member and the closing brace.
  file.Write(out);
  bool first = true;
  if (context.journalPath.empty()) {
    file.Write("  \"cycle_details\": null\n}\n");
  } else {
    file.Write("  \"cycle_details\": [");
    const bool read = JournalCycles(context.journalPath, [&](const std::string& line) {
      // Journal lines are already JSON objects and are inserted as they are, without quoting.
      file.Write(std::string(first ? "\n    " : ",\n    ") + line);
      first = false;
    });
    // Without its journal the cycles' details cannot be given: no file rather than a wrong one.
    if (!read) return false;
    // If no cycle was emitted, first is still true and the array closes directly as [].
    file.Write(first ? "]\n}\n" : "\n  ]\n}\n");
  }
  return file.Commit();
}
