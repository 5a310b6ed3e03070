/*
 * Builds the JUnit XML of a run as one string, which main then writes with ReplaceFileAtomically.
 * JunitXml goes through the commands once, collecting the testcase elements and counting tests,
 * failures and errors; the head is put together afterwards, because those counts stand in
 * attributes ahead of the cases. Property and SeriesProperties produce the figures, and Xml
 * escapes the texts that come from settings, paths and causes.
 */
#include "cli/tagscope-cli/junit_report.h"

#include <cstdio>

#include "monitor/engine/json_text.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/commands.h"

namespace {

// Serves attribute values and element text alike, which is why the double quote is escaped too.
// The cast to unsigned char in the default branch matters: where char is signed, the bytes of a
// UTF-8 character are negative and would be turned into spaces.
std::string Xml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters other than tab and line ends are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Property(const std::string& name, const std::string& value, int indent = 8) {
  return std::string(static_cast<std::size_t>(indent), ' ') + "<property name=\"" + Xml(name) +
         "\" value=\"" + Xml(value) + "\"/>\n";
}

// The figures of a series: count, average, sigma, min, max and the percentiles.
void SeriesProperties(std::string& out, const std::string& prefix, const RunningStats& stats,
                      const SampleHistogram& h, double (*value)(unsigned)) {
  out += Property(prefix + "_count", std::to_string(stats.count));
  // An empty series gives only its count of 0, as it has no average, minimum or percentile to
  // show.
  if (stats.count == 0) return;
  out += Property(prefix + "_average", JsonNumber(stats.Average()));
  out += Property(prefix + "_sigma", JsonNumber(stats.Deviation()));
  // The histogram works in raw units, so `value` converts them here, while `stats` must arrive
  // already in the unit to be shown.
  out += Property(prefix + "_min", JsonNumber(value(h.Min())));
  out += Property(prefix + "_max", JsonNumber(value(h.Max())));
  for (const int p : {50, 95, 99}) {
    out += Property(prefix + "_p" + std::to_string(p), JsonNumber(value(h.Percentile(p))));
  }
}

double TimeSeconds(unsigned units) {
  return ProcessingTimeMs(static_cast<uint16_t>(units)) / 1000.0;
}
double Rssi(unsigned v) { return v; }

}  // namespace

double ElapsedSeconds(const std::string& text) {
  unsigned long long h = 0;
  unsigned m = 0, s = 0, ms = 0;
  char tail = 0;
  // The extra %c catches anything after the milliseconds: "00:01:02.500" fills four fields and
  // gives 62.5, while "00:01:02.500x" fills five and gives 0. The last number is read as whole
  // milliseconds, so it needs its three digits.
  if (std::sscanf(text.c_str(), "%llu:%u:%u.%u%c", &h, &m, &s, &ms, &tail) != 4) return 0;
  return static_cast<double>(h) * 3600 + m * 60 + s + ms / 1000.0;
}

std::string JunitXml(const TestSequencer& seq, const MonitorSettings& settings,
                     const JunitContext& context) {
  const MeasurementStore& store = seq.Store();
  int tests = 0, failures = 0, errors = 0;
  std::string cases;
  for (int k = 0; k < kCommandCount; ++k) {
    const Verdict v = VerdictOf(seq.Store(), settings, context.limits, k);
    // A disabled command gets no testcase and is not counted.
    if (!v.enabled) continue;
    ++tests;
    const RoundTripStats& rt = store.RoundTrip(k);
    // The testcase's time is the sum of the command's round trips, brought to seconds by the
    // division by 1e6.
    cases += "    <testcase classname=\"tagscope\" name=\"" + std::string(kCommandNames[k]) +
             "\" time=\"" + JsonNumber(rt.stats.sum / 1e6) + "\">\n      <properties>\n";
    cases += Property("verdict", !context.runError.empty() ? "error" : v.pass ? "pass" : "fail");
    cases += Property("executions", std::to_string(store.Executions(k)));
    cases += Property("passes", std::to_string(store.Successes(k)));
    // The processing times in seconds, as every time of the file.
    const RunningStats& t = store.TimeStats(k);
    RunningStats seconds = t;
    seconds.sum /= 1000.0;
    seconds.mean /= 1000.0;
    // m2 is a sum of squares, so it shrinks by 1000 twice. A deviation of 2 ms then comes out as
    // 0.002 s. The copy keeps the store's own figures untouched.
    seconds.m2 /= 1e6;
    SeriesProperties(cases, "time", seconds, store.TimeHistogram(k), TimeSeconds);
    SeriesProperties(cases, "rssi", store.RssiStats(k), store.RssiHistogram(k), Rssi);
    cases += Property("round_trip_count", std::to_string(rt.stats.count));
    if (rt.stats.count > 0) {
      cases += Property("round_trip_average", JsonNumber(rt.stats.Average() / 1e6));
      cases += Property("round_trip_min", JsonNumber(rt.min / 1e6));
      cases += Property("round_trip_max", JsonNumber(rt.max / 1e6));
    }
    for (const auto& [cause, count] : store.Causes(k)) {
      cases += Property("cause:" + cause, std::to_string(count));
    }
    cases += "      </properties>\n";
    // A failed run takes precedence over the verdict, so a testcase counts as an error or as a
    // failure, not as both.
    if (!context.runError.empty()) {
      ++errors;
      cases += "      <error message=\"" + Xml(context.runError) + "\" type=\"run\"/>\n";
    } else if (!v.pass) {
      ++failures;
      std::string all;
      for (const std::string& f : v.failures) all += (all.empty() ? "" : "; ") + f;
      cases += "      <failure message=\"" + Xml(all) + "\" type=\"verdict\">" + Xml(all) +
               "</failure>\n";
    }
    cases += "    </testcase>\n";
  }
  const std::string time = JsonNumber(ElapsedSeconds(store.ElapsedText()));
  const std::string counts = "tests=\"" + std::to_string(tests) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\"";
  // JUnit's timestamp has no zone: the local time as the run's start shows it.
  const std::string timestamp = context.startTime.substr(0, 19);
  // There is a single testsuite, so the same counts and time serve both the outer and the inner
  // element.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"tagscope-cli\" " + counts + " time=\"" + time + "\">\n";
  out += "  <testsuite name=\"tagscope " + Xml(settings.name) + "\" " + counts +
         " skipped=\"0\" time=\"" + time + "\" timestamp=\"" + Xml(timestamp) + "\">\n";
  out += "    <properties>\n";
  const auto suiteProperty = [&](const std::string& name, const std::string& value) {
    out += Property(name, value, 6);
  };
  suiteProperty("port", settings.name);
  suiteProperty("device_id", std::to_string(settings.id));
  suiteProperty("firmware", seq.FirmwareText());
  suiteProperty("start", context.startTime);
  suiteProperty("cycles", std::to_string(store.CyclesDone()));
  suiteProperty("test_count", std::to_string(seq.TestCount()));
  suiteProperty("report", context.reportPath);
  out += "    </properties>\n" + cases + "  </testsuite>\n</testsuites>\n";
  return out;
}
