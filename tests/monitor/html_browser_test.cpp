// The HTML report in a real browser (Debian's chromium, headless) and tagscope-report as a
// program: what the page shows is checked by the page itself after its script ran (the DOM dump
// holds the result), and a screenshot of it goes to the screenshot folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "monitor/engine/html_report.h"
#include "monitor/engine/journal_details.h"
#include "monitor/engine/report_reader.h"
#include "monitor/engine/run_journal.h"
#include "monitor/engine/verdict.h"
#include "run_fixture.h"

namespace {

// Runs `command` through the shell; its exit status (-1 when it did not exit).
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A run of `cycles` cycles on virtual time, a few of them with the tag out of the field,
// reported as CSV and HTML at the same moment.
class ReportRun : public RunFixture {
 protected:
  void RunAndReport(const std::string& cycles, int tagLeavePercent = 3) {
    settings.name = "COM3";
    settings.nextWait = 0;
    device.faults.tagLeavePercent = tagLeavePercent;
    Run(cycles, 100000);
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    const std::tm when = LocalTime(1767225600);
    ASSERT_TRUE(seq.WriteReportTo(Csv(), when));
    ASSERT_TRUE(seq.WriteHtmlReportTo(Html(), when));
  }
  std::string Csv() const { return folder.File("run.csv"); }
  std::string Html() const { return folder.File("run.html"); }

  TempFolder folder;
};

TEST_F(ReportRun, TagscopeReportTurnsTheCsvIntoTheSamePageAndRefusesOtherFiles) {
  RunAndReport("120");
  const std::string program = Quote(TAGSCOPE_REPORT_PATH);
  const std::string out = folder.File("out.html"), err = folder.File("err.txt");
  EXPECT_EQ(Shell(program + " " + Quote(Csv()) + " " + Quote(out) + " >/dev/null"), 0);
  // The page of the CSV (the live run's page has its charts' numbers at full precision).
  ReportFile read;
  std::string error;
  ASSERT_TRUE(read.Read(Csv(), error)) << error;
  const std::string page = HtmlReportText(read.Model());
  EXPECT_EQ(ReadText(out), page);
  // Without an HTML path the page goes beside the CSV.
  const std::string copy = folder.File("copy.csv");
  std::filesystem::copy_file(Csv(), copy);
  EXPECT_EQ(Shell(program + " " + Quote(copy) + " >/dev/null"), 0);
  EXPECT_EQ(ReadText(folder.File("copy.html")), page);

  struct Case {
    std::string text;
    int status;
    std::string message;
  } cases[] = {
      {"NAME,COUNT\r\nx,3\r\n", 3, "not a monitoring report (line 1: "},
      {"\"[CREATE]\"\r\n\"DATE\",\"2026/01/02 03:04:05\"\r\n\r\n", 3,
       "not a monitoring report (line 4: no [REPORT_EACH]"},
  };
  for (const Case& c : cases) {
    const std::string bad = folder.File("bad.csv"), badHtml = folder.File("bad.html");
    WriteText(bad, c.text);
    EXPECT_EQ(Shell(program + " " + Quote(bad) + " 2>" + Quote(err)), c.status);
    EXPECT_NE(ReadText(err).find(bad + ": " + c.message), std::string::npos) << ReadText(err);
    EXPECT_FALSE(std::filesystem::exists(badHtml));
  }
  EXPECT_EQ(Shell(program + " 2>/dev/null"), 2);
  EXPECT_EQ(Shell(program + " " + Quote(Csv()) + " " + Quote(Csv()) + " 2>/dev/null"), 2);
  // The same file spelt another way is the same file: the report is never written over.
  const std::filesystem::path csvPath(Csv());
  const std::string otherSpelling = (csvPath.parent_path() / "." / csvPath.filename()).string();
  const std::string before = ReadText(Csv());
  EXPECT_EQ(Shell(program + " " + Quote(Csv()) + " " + Quote(otherSpelling) + " 2>/dev/null"), 2);
  EXPECT_EQ(ReadText(Csv()), before);
  EXPECT_EQ(Shell(program + " " + Quote(folder.File("none.csv")) + " 2>/dev/null"), 3);

  // Cut short: refused; with --partial, the page of what is there, and word of the cut.
  const std::string cut = folder.File("cut.csv"), cutHtml = folder.File("cut.html");
  WriteText(cut, before.substr(0, before.find("\"[REPORT_TIME]\"")));
  EXPECT_EQ(Shell(program + " " + Quote(cut) + " 2>/dev/null"), 3);
  EXPECT_FALSE(std::filesystem::exists(cutHtml));
  EXPECT_EQ(Shell(program + " --partial " + Quote(cut) + " >/dev/null 2>" + Quote(err)), 0);
  EXPECT_NE(ReadText(err).find("cut short, read as partial"), std::string::npos) << ReadText(err);
  EXPECT_NE(ReadText(cutHtml).find("data-points=\"120\""), std::string::npos);
  // Hand-edited: written, with a warning.
  std::string edited = before;
  const std::size_t pass =
      edited.find("\"INVENTORY\",\"", edited.find("[REPORT_RATING]")) + 13;  // its PASS
  edited.replace(pass, edited.find('"', pass) - pass, "1");
  WriteText(folder.File("edited.csv"), edited);
  EXPECT_EQ(Shell(program + " " + Quote(folder.File("edited.csv")) + " >/dev/null 2>" + Quote(err)),
            0);
  EXPECT_NE(ReadText(err).find("warning: the summary does not agree with the records: INVENTORY"),
            std::string::npos)
      << ReadText(err);
}

// Debian's chromium, headless, on a profile of its own, without any traffic of its own.
class Browser {
 public:
  explicit Browser(const TempFolder& folder) : folder_(folder) {}

  static bool Available() { return Shell("command -v chromium >/dev/null 2>&1") == 0; }

  // Runs chromium on `page` with `what` (--dump-dom, --screenshot=...); its stdout and stderr.
  int Run(const std::string& page, const std::string& what, std::string& out, std::string& err) {
    const std::string profile = folder_.File("profile" + std::to_string(runs_++));
    std::filesystem::create_directories(profile);
    std::string command =
        "chromium --headless --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--hide-scrollbars --enable-logging=stderr --v=0 --user-data-dir=" +
        Quote(profile);
    if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses root with its sandbox
    command += " " + what + " " + Quote("file://" + page) + " >" + Quote(folder_.File("out")) +
               " 2>" + Quote(folder_.File("err"));
    const int status = Shell(command);
    out = ReadText(folder_.File("out"));
    err = ReadText(folder_.File("err"));
    return status;
  }

 private:
  const TempFolder& folder_;
  int runs_ = 0;
};

struct Chart {
  std::string id;
  long points = -1, attribute = -1, columns = -1, measured = -1, total = -1;
};

// The page's own check: {"cycles":N,"charts":[{...},...],"errors":[...],"loadMs":T}.
// The NG list as the page saw it: its rows in the data, in the table's count, on the page shown,
// and where its first link took the charts (the cycle, the range shown, the cycle's marks).
struct NgCheck {
  long rows = -1, listed = -1, shown = -1, cycle = -1, first = -1, last = -1, marked = -1;
};

bool SelfCheck(const std::string& dom, long& cycles, std::vector<Chart>& charts,
               std::string& errors, long& loadMs, NgCheck& ng) {
  std::smatch m;
  if (!std::regex_search(dom, m, std::regex("<pre id=\"selfcheck\">([^<]*)</pre>"))) return false;
  const std::string json = m[1];
  if (!std::regex_search(json, m, std::regex("\"cycles\":(\\d+)"))) return false;
  cycles = std::stol(m[1]);
  const std::regex chart("\\{\"id\":\"([a-z0-9-]+)\"([^}]*)\\}");
  const std::regex field("\"([a-z]+)\":(-?\\d+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), chart);
       it != std::sregex_iterator(); ++it) {
    Chart c;
    c.id = (*it)[1];
    const std::string rest = (*it)[2];
    for (auto f = std::sregex_iterator(rest.begin(), rest.end(), field);
         f != std::sregex_iterator(); ++f) {
      const std::string name = (*f)[1];
      const long v = std::stol((*f)[2]);
      (name == "points"      ? c.points
       : name == "attribute" ? c.attribute
       : name == "columns"   ? c.columns
       : name == "measured"  ? c.measured
                             : c.total) = v;
    }
    charts.push_back(c);
  }
  if (!std::regex_search(json, m, std::regex("\"errors\":\\[([^\\]]*)\\]"))) return false;
  errors = m[1];
  loadMs = std::regex_search(json, m, std::regex("\"loadMs\":(\\d+)")) ? std::stol(m[1]) : -1;
  if (!std::regex_search(
          json, m,
          std::regex("\"ng\":\\{\"rows\":(\\d+),\"listed\":(-?\\d+),\"shown\":(\\d+)"
                     "(?:,\"link\":\\{\"cycle\":(\\d+),\"first\":(\\d+),\"last\":(\\d+),"
                     "\"marked\":(\\d+)\\})?"))) {
    return false;
  }
  long* fields[] = {&ng.rows, &ng.listed, &ng.shown, &ng.cycle, &ng.first, &ng.last, &ng.marked};
  for (int i = 0; i < 7; ++i) *fields[i] = m[i + 1].matched ? std::stol(m[i + 1]) : -1;
  return true;
}

// Opens the run's page in the browser: every chart drawn with the run's points, no script error
// and nothing on the console, the summary cells the CSV's. The page is pictured as `shot`.
void CheckInBrowser(const TempFolder& folder, const std::string& csv, const std::string& html,
                    const std::string& shot) {
  ASSERT_TRUE(Browser::Available()) << "chromium is not installed (make deps installs it)";
  Browser browser(folder);
  std::string dom, err;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(browser.Run(html, "--dump-dom", dom, err), 0) << err;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  ReportFile file;
  std::string error;
  ASSERT_TRUE(file.Read(csv, error)) << error;
  const ReportModel model = file.Model();
  const int per = model.recordHeader.size() == 20 ? 6 : 4;
  long measured[kCommandCount] = {}, ngs = 0;
  model.forEachRecord([&](const std::vector<std::string>& row) {
    for (int k = 0; k < kCommandCount; ++k) {
      measured[k] += !row[3 + k * per].empty();
      const std::string& result = row[2 + k * per];
      ngs += !result.empty() && result != "OK";
    }
  });

  long cycles = -1, loadMs = -1;
  std::vector<Chart> charts;
  std::string errors;
  NgCheck ng;
  ASSERT_TRUE(SelfCheck(dom, cycles, charts, errors, loadMs, ng)) << dom.substr(0, 2000);
  // Every NG listed, a page of them shown, and the first one's link zooms onto its cycle.
  EXPECT_EQ(ng.rows, ngs);
  EXPECT_EQ(ng.listed, ngs);
  EXPECT_EQ(ng.shown, std::min(ngs, 25L));
  ASSERT_GT(ngs, 0);
  EXPECT_GT(ng.cycle, ng.first);
  EXPECT_LE(ng.cycle, ng.last);
  EXPECT_LE(ng.last - ng.first, 51);
  EXPECT_EQ(ng.marked, 1);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(cycles, static_cast<long>(file.RecordCount()));
  ASSERT_EQ(charts.size(), 9u);
  for (const Chart& c : charts) {
    const int k = c.id.back() - '0';
    if (c.id.rfind("hist-", 0) == 0) {
      EXPECT_EQ(c.total, measured[k]) << c.id;
      EXPECT_EQ(c.attribute, measured[k]) << c.id;
    } else {
      EXPECT_EQ(c.points, cycles) << c.id;
      EXPECT_EQ(c.attribute, cycles) << c.id;
      EXPECT_GT(c.columns, 0) << c.id;
      EXPECT_LE(c.columns, 810) << c.id;  // at most one span a pixel column
    }
  }
  // The console: any message at all would be a fault of the page (it logs nothing itself).
  EXPECT_EQ(err.find("CONSOLE"), std::string::npos) << err;
  for (const ReportSection& s : model.tail) {
    for (std::size_t i = 1; i < s.rows.size() && s.name != "REPORT_TEST"; ++i) {
      std::string cells = "<tr><th>" + s.rows[i][0] + "</th>";
      for (std::size_t j = 1; j < s.rows[i].size(); ++j) cells += "<td>" + s.rows[i][j] + "</td>";
      EXPECT_NE(dom.find(cells + "</tr>"), std::string::npos) << cells;
    }
  }
  std::filesystem::create_directories(CORVANE_SCREENSHOT_DIR);
  const std::string png = std::string(CORVANE_SCREENSHOT_DIR) + "/" + shot;
  std::string out;
  EXPECT_EQ(browser.Run(html, "--window-size=1440,2400 --screenshot=" + Quote(png), out, err), 0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(png));
  std::printf("%s: %zu bytes, %ld cycles, %ld NG, script %ld ms, browser run %.2f s\n",
              shot.c_str(), static_cast<std::size_t>(std::filesystem::file_size(html)), cycles, ngs,
              loadMs, seconds);
}

TEST_F(ReportRun, TheHtmlReportInABrowserShowsEveryChartWithTheRunsPoints) {
  RunAndReport("500");
  CheckInBrowser(folder, Csv(), Html(), "html_report.png");
}

// The long run the page is made for: 100,000 cycles (on virtual time, a few seconds), 5 % of
// them NG.
TEST_F(ReportRun, AHundredThousandCycleReportStaysUsable) {
  RunAndReport("100000", 5);
  CheckInBrowser(folder, Csv(), Html(), "html_report_100000.png");
  for (const auto& [from, to] :
       {std::pair{Html(), "report_100000.html"}, {Csv(), "report_100000.csv"}}) {
    std::filesystem::copy_file(from, std::string(CORVANE_SCREENSHOT_DIR) + "/" + to,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A run's page with its journal and limits, as tagscope-cli writes it: the verdict at the top,
// and the NG list with its wall-clock column and the journal's causes, checked by the page itself.
TEST_F(ReportRun, TheVerdictAndTheCausesOfTheNgsInABrowser) {
  ASSERT_TRUE(Browser::Available()) << "chromium is not installed (make deps installs it)";
  seq.wallClockMs = [this] { return int64_t{1767225600000} + loop.NowMs(); };
  seq.monotonicUs = [this] { return static_cast<int64_t>(loop.NowUs()); };
  RunJournal journal;
  journal.steadyMs = [this] { return static_cast<int64_t>(loop.NowMs()); };
  seq.observers.push_back(&journal);
  ASSERT_TRUE(journal.Create(folder.File("run.journal")));
  settings.name = "COM3";
  settings.nextWait = 0;
  device.faults.tagLeavePercent = 10;
  device.faults.corruptPercent = 3;
  Run("200", 100000);
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  JournalDetails details;
  std::string error;
  ASSERT_TRUE(details.Read(journal.Path(), error)) << error;
  HtmlReportOptions options;
  options.journal = &details;
  options.limits.minPass = 99;
  options.limits.maxTimeMs[kRead] = 1000;
  ASSERT_TRUE(WriteHtmlReport(Html(), ReportModelOf(seq.Report(), LocalTime(1767225600)), options));

  Browser browser(folder);
  std::string dom, err;
  ASSERT_EQ(browser.Run(Html(), "--dump-dom", dom, err), 0) << err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"selfcheck\">([^<]*)</pre>")));
  const std::string check = m[1];
  EXPECT_NE(check.find("\"errors\":[]"), std::string::npos) << check;
  // One verdict row a command, each with its six cells; the inventory misses the pass ratio.
  std::string expected;
  for (int k = 0; k < kCommandCount; ++k) {
    const Verdict v = VerdictOf(seq.Store(), settings, options.limits, k);
    expected += std::string(expected.empty() ? "" : ",") + "{\"command\":\"" +
                (k == 0   ? "INVENTORY"
                 : k == 1 ? "WRITE"
                          : "READ") +
                "\",\"verdict\":\"" + (v.pass ? "pass" : "fail") + "\",\"cells\":6}";
  }
  EXPECT_NE(check.find("\"verdict\":[" + expected + "]"), std::string::npos) << check;
  EXPECT_FALSE(VerdictOf(seq.Store(), settings, options.limits, kInventory).pass);
  // The NG rows have the header's columns, the cause is the journal's and the time is there.
  ASSERT_TRUE(std::regex_search(
      check, m,
      std::regex("\"ngColumns\":\\{\"head\":(\\d+),\"row\":(\\d+),\"cause\":\"([^\"]*)\","
                 "\"wall\":true\\}")))
      << check;
  EXPECT_EQ(m[1], "8");
  EXPECT_EQ(m[2], "8");
  const std::string cause = m[3];
  int known = 0;
  for (int k = 0; k < kCommandCount; ++k) known += seq.Store().Causes(k).count(cause) > 0;
  EXPECT_GT(known, 0) << cause;
  EXPECT_EQ(err.find("CONSOLE"), std::string::npos) << err;
  std::filesystem::create_directories(CORVANE_SCREENSHOT_DIR);
  const std::string png = std::string(CORVANE_SCREENSHOT_DIR) + "/html_report_verdict.png";
  std::string out;
  EXPECT_EQ(browser.Run(Html(), "--window-size=1440,1500 --screenshot=" + Quote(png), out, err), 0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace

namespace {

// Two runs compared: the second with more of its tag's answers lost and a shorter count. The page
// shows both, the second's worse pass ratios marked, each command's distributions overlaid, and
// the differing setting marked; it checks itself in the browser.
TEST_F(ReportRun, TwoRunsComparedOnOnePage) {
  RunAndReport("200", 2);
  const std::string first = folder.File("first.csv"), second = folder.File("second.csv");
  std::filesystem::copy_file(Csv(), first);
  seq.OnButton(ctl::kStart);  // 完了: the run is reset
  ASSERT_EQ(seq.RunState(), RunStateValue::kIdle);
  RunAndReport("150", 20);
  std::filesystem::copy_file(Csv(), second);
  const std::string page = folder.File("compare.html");
  const std::string program = Quote(TAGSCOPE_REPORT_PATH);
  ASSERT_EQ(Shell(program + " " + Quote(first) + " " + Quote(second) + " -o " + Quote(page) +
                  " >/dev/null"),
            0);
  // Without -o two CSVs are a CSV and its page's path; the page never replaces a CSV.
  EXPECT_EQ(Shell(program + " " + Quote(first) + " " + Quote(second) + " " + Quote(page) +
                  " 2>/dev/null"),
            2);
  EXPECT_EQ(Shell(program + " " + Quote(first) + " " + Quote(second) + " -o " + Quote(second) +
                  " 2>/dev/null"),
            2);

  ASSERT_TRUE(Browser::Available()) << "chromium is not installed (make deps installs it)";
  Browser browser(folder);
  std::string dom, err;
  ASSERT_EQ(browser.Run(page, "--dump-dom", dom, err), 0) << err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"selfcheck\">([^<]*)</pre>")));
  const std::string check = m[1];
  EXPECT_NE(check.find("\"runs\":2"), std::string::npos) << check;
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_NE(check.find("{\"id\":\"dist-" + std::to_string(k) + "\",\"runs\":2,\"attribute\":2}"),
              std::string::npos)
        << check;
  }
  EXPECT_NE(check.find("\"errors\":[]"), std::string::npos) << check;
  ASSERT_TRUE(std::regex_search(check, m, std::regex("\"differing\":(\\d+),\"marked\":(\\d+)")));
  EXPECT_GE(std::stoi(m[1]), 1);
  EXPECT_EQ(m[1], m[2]);
  EXPECT_NE(dom.find("<th>COUNT</th><td>200</td><td>150</td>"), std::string::npos);
  EXPECT_NE(dom.find("<tr class=\"differs\"><th>" + LoadText(374) + " (TEST)</th><th>COUNT</th>"),
            std::string::npos);
  EXPECT_EQ(dom.find("<tr class=\"differs\"><th>" + LoadText(365) + " (CREATE)</th><th>DATE</th>"),
            std::string::npos);  // the moment of the save always differs
  EXPECT_NE(dom.find("class=\"worse\""), std::string::npos);
  EXPECT_EQ(err.find("CONSOLE"), std::string::npos) << err;
  std::filesystem::create_directories(CORVANE_SCREENSHOT_DIR);
  const std::string png = std::string(CORVANE_SCREENSHOT_DIR) + "/html_compare.png";
  std::string out;
  EXPECT_EQ(browser.Run(page, "--window-size=1440,1800 --screenshot=" + Quote(png), out, err), 0);
}

}  // namespace

namespace {

// A permanent-mode folder of three batches (their names out of their time order) and a CSV that
// is no report: one row a batch in time order, a trend per command, the total of all cycles.
TEST_F(ReportRun, TheOverviewOfAPermanentModeFolder) {
  const std::string autoSave = folder.File("auto");
  std::filesystem::create_directories(autoSave);
  const struct {
    const char* name;
    const char* cycles;
    std::time_t saved;
  } batches[] = {
      {"b.csv", "30", 1767225600}, {"a.csv", "50", 1767229200}, {"c.csv", "20", 1767226000}};
  for (const auto& b : batches) {
    if (seq.RunState() == RunStateValue::kFinished) seq.OnButton(ctl::kStart);  // 完了
    settings.name = "COM3";
    settings.nextWait = 0;
    device.faults.tagLeavePercent = 5;
    Run(b.cycles, 100000);
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    ASSERT_TRUE(seq.WriteReportTo(autoSave + "/" + b.name, LocalTime(b.saved)));
  }
  WriteText(autoSave + "/notes.csv", "NAME,COUNT\r\nx,3\r\n");
  const std::string page = folder.File("overview.html"), err = folder.File("err.txt");
  ASSERT_EQ(Shell(Quote(TAGSCOPE_REPORT_PATH) + " " + Quote(autoSave) + " -o " + Quote(page) +
                  " >/dev/null 2>" + Quote(err)),
            0)
      << ReadText(err);
  EXPECT_NE(ReadText(err).find("notes.csv: not a monitoring report"), std::string::npos)
      << ReadText(err);

  ASSERT_TRUE(Browser::Available()) << "chromium is not installed (make deps installs it)";
  Browser browser(folder);
  std::string dom, out;
  ASSERT_EQ(browser.Run(page, "--dump-dom", dom, out), 0) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"selfcheck\">([^<]*)</pre>")));
  const std::string check = m[1];
  EXPECT_NE(check.find("\"batches\":3"), std::string::npos) << check;
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_NE(
        check.find("{\"id\":\"trend-" + std::to_string(k) + "\",\"points\":3,\"attribute\":3}"),
        std::string::npos)
        << check;
  }
  EXPECT_NE(check.find("\"errors\":[]"), std::string::npos) << check;
  // Time order: b (saved first), c, a.
  const std::size_t b = dom.find("<td>b.csv</td>"), c = dom.find("<td>c.csv</td>"),
                    a = dom.find("<td>a.csv</td>");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_NE(dom.find("<td>100</td>", dom.find("id=\"total\"")), std::string::npos);  // cycles
  std::filesystem::create_directories(CORVANE_SCREENSHOT_DIR);
  EXPECT_EQ(browser.Run(page,
                        "--window-size=1440,1000 --screenshot=" +
                            Quote(std::string(CORVANE_SCREENSHOT_DIR) + "/html_overview.png"),
                        out, out),
            0);
}

}  // namespace
