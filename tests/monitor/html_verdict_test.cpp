// The page's verdict, what the run's journal adds to it, and the report read without holding its
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "monitor/engine/html_report.h"
#include "monitor/engine/journal_details.h"
#include "monitor/engine/report_reader.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_journal.h"
#include "monitor/engine/verdict.h"
#include "run_fixture.h"

namespace {

// The verdict rows of a page: command, its data-verdict and the limits it missed.
struct VerdictRow {
  std::string command, verdict, missed;
  bool operator==(const VerdictRow& o) const {
    return command == o.command && verdict == o.verdict && missed == o.missed;
  }
};
std::ostream& operator<<(std::ostream& os, const VerdictRow& r) {
  return os << r.command << " " << r.verdict << " [" << r.missed << "]";
}

std::vector<VerdictRow> VerdictRows(const std::string& html) {
  std::vector<VerdictRow> rows;
  const std::string block = html.substr(html.find("<section id=\"verdict\">"));
  const std::regex row(
      "<tr data-command=\"(\\w+)\" data-verdict=\"(\\w+)\">.*?(?:<td class=\"missed\">([^<]*)"
      "</td>)?</tr>");
  const std::string table = block.substr(0, block.find("</section>"));
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it) {
    rows.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return rows;
}

// A run with tags leaving the field (failed inventories, write and read not sent), its journal
// beside it.
class PageOfARun : public RunFixture {
 protected:
  PageOfARun() {
    seq.wallClockMs = [this] { return int64_t{1767225600000} + loop.NowMs(); };
    seq.monotonicUs = [this] { return static_cast<int64_t>(loop.NowUs()); };
    journal.steadyMs = [this] { return static_cast<int64_t>(loop.NowMs()); };
    seq.observers.push_back(&journal);
  }
  void RunIt(const std::string& cycles) {
    settings.name = "COM3";
    settings.nextWait = 0;
    device.faults.tagLeavePercent = 15;
    device.faults.corruptPercent = 4;
    ASSERT_TRUE(journal.Create(journalPath));
    Run(cycles);
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    ASSERT_TRUE(seq.WriteReportTo(csvPath, when));
  }
  ReportModel Live() const { return ReportModelOf(seq.Report(), when); }
  // The live run's page with what its journal knows.
  std::string PageWithJournal() const {
    JournalDetails details;
    std::string error;
    EXPECT_TRUE(details.Read(journalPath, error)) << error;
    HtmlReportOptions options;
    options.journal = &details;
    return HtmlReportText(Live(), options);
  }

  TempFolder folder;
  std::string journalPath = folder.File("run.journal");
  std::string csvPath = folder.File("run.csv");
  RunJournal journal;
  std::tm when = LocalTime(1767225600);
};

// One verdict for the summary, the JUnit file and the page: the page of the live run and the page
// of its CSV judge each command as the store does, naming each limit missed; without limits
// the pass ratios alone.
TEST_F(PageOfARun, TheVerdictAtTheTopIsTheStoresVerdictOfEachLimit) {
  RunIt("60");
  ReportFile csv;
  std::string error;
  ASSERT_TRUE(csv.Read(csvPath, error)) << error;
  ASSERT_LT(seq.Store().Successes(kInventory), seq.Store().Executions(kInventory));

  VerdictLimits none, loose, strict, time, rssi;
  loose.minPass = 1;
  loose.maxTimeMs[kWrite] = 1e6;
  loose.minRssi[kRead] = 0;
  strict.minPass = 100;
  time.maxTimeMs[kWrite] = 0.1;
  rssi.minRssi[kInventory] = 255;
  // In English the page names each limit missed in the words of the console and the JSON.
  SetStringTable(MonitorStringTableEn());
  for (const VerdictLimits* limits : {&none, &loose, &strict, &time, &rssi}) {
    std::vector<VerdictRow> expected;
    for (int k = 0; k < kCommandCount; ++k) {
      const Verdict v = VerdictOf(seq.Store(), settings, *limits, k);
      std::string missed;
      for (const std::string& f : v.failures) missed += (missed.empty() ? "" : "; ") + f;
      expected.push_back({k == 0   ? "INVENTORY"
                          : k == 1 ? "WRITE"
                                   : "READ",
                          !limits->Any() ? "none"
                          : v.pass       ? "pass"
                                         : "fail",
                          missed});
    }
    HtmlReportOptions options;
    options.limits = *limits;
    EXPECT_EQ(VerdictRows(HtmlReportText(Live(), options)), expected);
    // The CSV holds the times rounded to its format: the same verdicts, the same limits missed.
    std::vector<VerdictRow> fromCsv = VerdictRows(HtmlReportText(csv.Model(), options));
    std::vector<VerdictRow> expectedOfCsv = expected;
    for (auto* rows : {&fromCsv, &expectedOfCsv}) {
      for (VerdictRow& r : *rows)
        r.missed = r.missed.substr(0, r.missed.find_first_of("0123456789"));
    }
    EXPECT_EQ(fromCsv, expectedOfCsv);
  }
  // In Japanese, in Japanese; and only where limits were given is there a verdict.
  SetStringTable(MonitorStringTable());
  HtmlReportOptions strictPage;
  strictPage.limits = strict;
  EXPECT_EQ(VerdictRows(HtmlReportText(Live(), strictPage))[0].missed,
            FilledText(419, {std::to_string(seq.Store().Successes(kInventory)),
                             std::to_string(seq.Store().Executions(kInventory)), "100%"}));
  EXPECT_EQ(HtmlReportText(Live()).find(">FAIL<"), std::string::npos);
  EXPECT_NE(HtmlReportText(Live()).find(LoadText(407)), std::string::npos);
}

// The journal gives each NG row its wall-clock time and cause, and each command its causes and
// round trips as the run's store counted them; a page of the CSV alone says these are unknown.
TEST_F(PageOfARun, TheJournalGivesEachNgItsTimeAndCause) {
  RunIt("60");
  const std::string html = PageWithJournal();

  // Every NG row of the data: the 7 fields of the CSV's page, then its start; its cause is one of
  // the store's for that command.
  const std::string data = html.substr(html.find("\"ng\":["));
  const std::regex entry(
      "\\[(\\d+),(\\d),\"[^\"]*\",\"([^\"]*)\",\"[^\"]*\",\"[^\"]*\",\"[^\"]*\",\"(2026-01-01T[^\"]"
      "+)"
      "\"\\]");
  std::map<std::string, int> listed[kCommandCount];
  int rows = 0;
  for (auto it = std::sregex_iterator(data.begin(), data.end(), entry);
       it != std::sregex_iterator(); ++it, ++rows) {
    ++listed[std::stoi((*it)[2])][(*it)[3]];
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, std::regex("id=\"ng-list\" data-rows=\"(\\d+)\"")));
  EXPECT_EQ(rows, std::stoi(m[1]));
  EXPECT_GT(rows, 4);
  for (int k = 0; k < kCommandCount; ++k) {
    std::map<std::string, int> causes = seq.Store().Causes(k);
    causes.erase("not-sent");  // a command not sent has no result, and no NG row
    EXPECT_EQ(listed[k], causes) << k;
  }
  // Per command: the causes as counted, the host's round trip beside the device's time.
  const std::string timing = html.substr(html.find("id=\"t-TIMING\""));
  for (int k = 0; k < kCommandCount; ++k) {
    std::string causes;
    for (const auto& [cause, count] : seq.Store().Causes(k)) {
      causes += (causes.empty() ? "" : ", ") + cause + " " + std::to_string(count);
    }
    EXPECT_NE(timing.find("<td class=\"causes\">" + causes + "</td>"), std::string::npos) << causes;
  }
  const RoundTripStats& rt = seq.Store().RoundTrip(kInventory);
  char average[32];
  std::snprintf(average, sizeof average, "%.3f", rt.stats.Average() / 1000.0);
  EXPECT_NE(timing.find(std::string("<td>") + average + "</td>"), std::string::npos) << average;
  EXPECT_EQ(html.find("id=\"no-journal\""), std::string::npos);

  ReportFile csv;
  std::string error;
  ASSERT_TRUE(csv.Read(csvPath, error)) << error;
  const std::string alone = HtmlReportText(csv.Model());
  EXPECT_NE(alone.find("id=\"no-journal\""), std::string::npos);
  EXPECT_EQ(alone.find("<td class=\"causes\">"), std::string::npos);
}

// The port gaps of a journal, whole or cut off while waiting, and the cycles of its last batch
// only; a line cut off by a crash is left out.
TEST(JournalDetailsTest, GapsAndCyclesOfTheLastBatch) {
  TempFolder folder;
  const std::string path = folder.File("j.journal");
  WriteText(path,
            "{\"type\":\"run\"}\n"
            "{\"type\":\"cycle\",\"n\":1,\"start\":\"A\"}\n"
            "{\"type\":\"batch\",\"report\":\"b.csv\"}\n"
            "{\"type\":\"cycle\",\"n\":1,\"start\":\"T1\",\"I\":{\"result\":\"NG\","
            "\"cause\":\"timeout\"}}\n"
            "{\"type\":\"port-lost\",\"start\":\"L1\",\"port\":\"/dev/pts/3\",\"cycles\":1}\n"
            "{\"type\":\"gap\",\"start\":\"L1\",\"end\":\"E1\",\"lost_port\":\"/dev/pts/3\","
            "\"returned_port\":\"/dev/pts/4\",\"cycles\":1}\n"
            "{\"type\":\"cycle\",\"n\":2,\"start\":\"T2\",\"I\":{\"result\":\"OK\","
            "\"round_trip_ms\":4.5}}\n"
            "{\"type\":\"port-lost\",\"start\":\"L2\",\"port\":\"/dev/pts/4\",\"cycles\":2}\n"
            "{\"type\":\"cycle\",\"n\":3,\"st");
  JournalDetails details;
  std::string error;
  ASSERT_TRUE(details.Read(path, error)) << error;
  ASSERT_EQ(details.Gaps().size(), 2u);
  EXPECT_EQ(details.Gaps()[0].returnedPort, "/dev/pts/4");
  EXPECT_EQ(details.Gaps()[0].end, "E1");
  EXPECT_EQ(details.Gaps()[1].end, "");  // cut off while it waited
  EXPECT_EQ(details.Gaps()[1].cyclesBefore, 2);
  std::vector<std::string> starts;
  std::vector<double> trips;
  std::string cause;
  ASSERT_TRUE(details.ForEachCycle([&](const JournalDetails::Cycle& c) {
    starts.push_back(c.start);
    trips.push_back(c.cmd[kInventory].roundTripMs);
    if (cause.empty()) cause = c.cmd[kInventory].cause;
  }));
  EXPECT_EQ(starts, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(trips, (std::vector<double>{-1, 4.5}));
  EXPECT_EQ(cause, "timeout");
  EXPECT_FALSE(JournalDetails().Read(folder.File("none.journal"), error));
}

// The round trips' figures against the exact ones of every sample kept: the count, minimum,
// maximum and average exact; the percentiles exact below 16.384 ms and within 1/8192 of the
// value above, out to hours; nothing for no sample.
TEST(RoundTripFiguresTest, PercentilesOfAFixedHistogram) {
  RoundTripFigures none;
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.Percentile(50), 0);
  struct Case {
    const char* name;
    double loMs, hiMs;  // log-uniform between
    double tolerance;   // relative, beside the microsecond of the journal's figures
  } cases[] = {{"the common bit rates", 0.001, 16.383, 0},
               {"600 bit/s", 500, 9000, 1.0 / 8192},
               {"up to an hour", 0.001, 3.6e6, 1.0 / 8192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> exponent(std::log(c.loMs), std::log(c.hiMs));
    RoundTripFigures figures;
    std::vector<double> all;
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
      const double ms = std::round(std::exp(exponent(random)) * 1000) / 1000;  // as journalled
      figures.Add(ms);
      all.push_back(ms);
      sum += ms;
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(figures.Count(), all.size());
    EXPECT_EQ(figures.Min(), all.front());
    EXPECT_EQ(figures.Max(), all.back());
    EXPECT_DOUBLE_EQ(figures.Average(), sum / static_cast<double>(all.size()));
    for (const double p : {0.01, 1.0, 50.0, 95.0, 99.0, 99.99, 100.0}) {
      const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * all.size()));
      const double exact = all[std::max<std::size_t>(rank, 1) - 1];
      EXPECT_NEAR(figures.Percentile(p), exact, exact * c.tolerance + 0.0005) << p;
    }
  }
  RoundTripFigures beyond;  // past the last bin: the maximum stays exact
  beyond.Add(1.5);
  beyond.Add(9e6);
  EXPECT_EQ(beyond.Percentile(50), 1.5);
  EXPECT_EQ(beyond.Percentile(100), 9e6);
  EXPECT_EQ(beyond.Max(), 9e6);
}

// A report's page with port gaps: a table of them and a mark between the cycles in every series.
TEST_F(PageOfARun, PortGapsAreListedAndMarkedOnTheCycleAxis) {
  RunIt("6");
  journal.Close();
  std::ofstream(journalPath, std::ios::binary | std::ios::app)
      << "{\"type\":\"gap\",\"start\":\"S\",\"end\":\"E\",\"lost_port\":\"/dev/pts/3\","
         "\"returned_port\":null,\"cycles\":3}\n";
  const std::string html = PageWithJournal();
  const std::string gaps = html.substr(html.find("id=\"t-GAPS\""));
  EXPECT_NE(gaps.find("<td>S</td><td>E</td><td>/dev/pts/3</td><td>" + LoadText(417) + "</td>"),
            std::string::npos);
  // Cycles 1..6 over the 796 columns from x 58: between 3 and 4 lies at 58 + 2.5 / 5 * 796.
  EXPECT_EQ(std::count(html.begin(), html.end(), 'M') > 0, true);
  std::size_t marks = 0;
  for (std::size_t at = html.find("<path class=\"gap\" data-gaps=\"1\" d=\"M456.0,12.0v152.0\"/>");
       at != std::string::npos;
       at = html.find("<path class=\"gap\" data-gaps=\"1\" d=\"M456.0,12.0v152.0\"/>", at + 1)) {
    ++marks;
  }
  EXPECT_EQ(marks, 6u);  // time and RSSI of each command
  EXPECT_NE(html.find(",\"gaps\":[3]}"), std::string::npos);
}

// The records are read again from the file, not held: a report changed under the reader after it
// was read gives no page rather than a wrong one; the page of a file and of its text are one.
TEST_F(PageOfARun, RecordsAreReadAgainFromTheFile) {
  RunIt("30");
  ReportFile fromFile, fromText;
  std::string error;
  ASSERT_TRUE(fromFile.Read(csvPath, error)) << error;
  ASSERT_TRUE(fromText.Parse(ReadText(csvPath), error)) << error;
  EXPECT_EQ(fromFile.RecordCount(), 30u);
  EXPECT_EQ(HtmlReportText(fromFile.Model()), HtmlReportText(fromText.Model()));
  const std::string html = folder.File("r.html");
  ASSERT_TRUE(WriteHtmlReport(html, fromFile.Model()));
  EXPECT_EQ(ReadText(html), HtmlReportText(fromText.Model()));

  const std::string text = ReadText(csvPath);
  WriteText(csvPath, text.substr(0, text.find("\"15\",")));
  std::remove(html.c_str());
  EXPECT_FALSE(WriteHtmlReport(html, fromFile.Model()));
  EXPECT_FALSE(std::filesystem::exists(html));
}

TEST(VerdictOptions, TheLimitsAsEveryProgramTakesThem) {
  struct Case {
    const char* option;
    const char* value;
    bool ok;
  } cases[] = {
      {"--min-pass", "95.5", true},      {"--min-pass", "101", false},
      {"--min-pass", "", false},         {"--max-time", "write=30", true},
      {"--max-time", "WRITE", false},    {"--max-time", "SCAN=3", false},
      {"--min-rssi", "READ=+120", true}, {"--min-rssi", "READ=256", false},
      {"--min-rssi", "READ=1.5", false},
  };
  VerdictLimits limits;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(IsVerdictOption(c.option));
    EXPECT_EQ(TakeVerdictOption(c.option, c.value, limits, error), c.ok) << c.option << c.value;
    EXPECT_EQ(error.empty(), c.ok) << error;
    if (!c.ok) {
      EXPECT_EQ(error.rfind(c.option, 0), 0u) << error;
    }
  }
  EXPECT_EQ(limits.minPass, 95.5);
  EXPECT_EQ(limits.maxTimeMs[kWrite], 30.0);
  EXPECT_EQ(limits.minRssi[kRead], 120);
  EXPECT_FALSE(IsVerdictOption("--min"));
  EXPECT_FALSE(VerdictLimits{}.Any());
}

}  // namespace
