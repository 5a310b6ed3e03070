#include "monitor/engine/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <regex>

#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_reader.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_charts.h"
#include "protocol/commands.h"
#include "resources/string_tables.h"
#include "run_fixture.h"

namespace {

// A run with cycles whose tag left the field (inventory NG, no write or read), reported as CSV
// and as HTML at the same moment.
class HtmlReportTest : public RunFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    debug.aux = GetParam() ? 1 : 0;
    settings.name = "COM3";
    device.faults.tagLeavePercent = 15;
    Run("60");
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    when = LocalTime(1767225600);
    ASSERT_TRUE(seq.WriteReportTo(folder.File("r.csv"), when));
    ASSERT_TRUE(seq.WriteHtmlReportTo(folder.File("r.html"), when));
  }

  TempFolder folder;
  std::tm when{};
};

// The part of a page before its charts: the summary, the NG list and the per-tag table.
std::string Tables(const std::string& html) {
  return html.substr(0, html.find("<section id=\"charts\""));
}

// The per-cycle values a page carries for command k ("time" or "rssi"), as texts.
std::vector<std::string> CarriedValues(const std::string& html, int k, const std::string& kind) {
  const std::string name = std::string("\"name\":\"") + (k == 0   ? "INVENTORY"
                                                         : k == 1 ? "WRITE"
                                                                  : "READ");
  std::size_t at = html.find(name);
  at = html.find("\"" + kind + "\":\"", at) + kind.size() + 4;
  const std::string list = html.substr(at, html.find('"', at) - at);
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
    out.push_back(list.substr(from, comma - from));
  }
  out.push_back(list.substr(from));
  return out;
}

TEST_P(HtmlReportTest, TheCsvReadBackGivesTheSameReportAndThePageItsTexts) {
  ReportFile file;
  std::string error;
  ASSERT_TRUE(file.Read(folder.File("r.csv"), error)) << error;
  EXPECT_EQ(file.RecordCount(), 60u);
  const ReportModel direct = ReportModelOf(seq.Report(), when);
  const ReportModel read = file.Model();
  ASSERT_EQ(read.head.size(), direct.head.size());
  for (std::size_t i = 0; i < read.head.size(); ++i) {
    EXPECT_EQ(read.head[i].name, direct.head[i].name);
    EXPECT_EQ(read.head[i].rows, direct.head[i].rows);
  }
  EXPECT_EQ(read.recordHeader, direct.recordHeader);
  EXPECT_EQ(read.recordHeader.size(), GetParam() ? 20u : 14u);
  // The live page and the page of its CSV: the same tables; the live one's chart values are the
  // store's, which the CSV holds rounded to the display format.
  const std::string live = ReadText(folder.File("r.html")), fromCsv = HtmlReportText(read);
  EXPECT_EQ(Tables(fromCsv), Tables(live));
  for (int k = 0; k < kCommandCount; ++k) {
    const std::vector<std::string> full = CarriedValues(live, k, "time");
    const std::vector<std::string> shown = CarriedValues(fromCsv, k, "time");
    ASSERT_EQ(full.size(), 60u);
    ASSERT_EQ(shown.size(), 60u);
    for (std::size_t i = 0; i < full.size(); ++i) {
      ASSERT_EQ(full[i].empty(), shown[i].empty()) << k << " " << i;
      if (full[i].empty()) continue;
      // Within half a step of the display format (3 decimals below 10 ms, 2 below 100).
      const double v = std::stod(full[i]), step = v < 10 ? 0.001 : v < 100 ? 0.01 : 0.1;
      EXPECT_LE(std::abs(v - std::stod(shown[i])), step / 2 + 1e-6) << k << " " << i;
    }
    EXPECT_EQ(CarriedValues(live, k, "rssi"), CarriedValues(fromCsv, k, "rssi"));
  }
}

// The summary tables hold the CSV's texts, and each histogram counts every measured time: for
// the inventory the executions; a write or read counted as an NG execution after a failed
// inventory was never sent and has no time.
TEST_P(HtmlReportTest, ThePageShowsTheCsvFigures) {
  const std::string html = ReadText(folder.File("r.html"));
  ReportFile file;
  std::string error;
  ASSERT_TRUE(file.Read(folder.File("r.csv"), error)) << error;
  const ReportModel model = file.Model();
  for (const ReportSection& s : model.tail) {
    for (std::size_t i = 1; i < s.rows.size() && s.name != "REPORT_TEST"; ++i) {
      std::string cells = "<tr><th>" + s.rows[i][0] + "</th>";
      for (std::size_t j = 1; j < s.rows[i].size(); ++j) cells += "<td>" + s.rows[i][j] + "</td>";
      EXPECT_NE(html.find(cells + "</tr>"), std::string::npos) << cells;
    }
  }
  int measured[kCommandCount] = {};
  model.forEachRecord([&](const std::vector<std::string>& row) {
    for (int k = 0; k < kCommandCount; ++k)
      measured[k] += !row[3 + k * (GetParam() ? 6 : 4)].empty();
  });
  const ReportSection* rating = model.Find("REPORT_RATING");
  ASSERT_NE(rating, nullptr);
  EXPECT_EQ(std::to_string(measured[kInventory]), rating->rows[1][2]);
  EXPECT_LT(measured[kWrite], seq.Store().Executions(kWrite));
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_NE(
        html.find("id=\"hist-" + std::to_string(k) + "\" data-command=\"" + rating->rows[1 + k][0] +
                  "\" data-total=\"" + std::to_string(measured[k]) + "\""),
        std::string::npos)
        << k;
  }
  EXPECT_NE(html.find("<path class=\"ng\" d=\"M"), std::string::npos);  // NG cycles marked
}

// The report as a spreadsheet saves it again. Calc: quotes only where a field needs them, no
// empty last line. Excel: every row padded with commas to the widest, empty rows of commas, the
// records' header and the empty cells of a row trimmed after their last filled cell.
std::string AsCalcSavesIt(const std::string& csv) {
  std::string out;
  for (char c : csv) {
    if (c != '"') out += c;
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.erase(out.size() - 2);
  return out;
}
std::string AsExcelSavesIt(const std::string& csv) {
  std::vector<std::string> lines;
  std::size_t widest = 0;
  for (std::size_t pos = 0; pos < csv.size();) {
    const std::size_t eol = csv.find("\r\n", pos);
    std::string line = csv.substr(pos, eol - pos);
    pos = eol + 2;
    std::string plain;
    for (char c : line) {
      if (c != '"') plain += c;
    }
    // A record's empty cells at its end are left out.
    if (!plain.empty() && plain[0] >= '0' && plain[0] <= '9') {
      while (!plain.empty() && plain.back() == ',') plain.pop_back();
    }
    widest = std::max<std::size_t>(widest, std::count(plain.begin(), plain.end(), ',') + 1);
    lines.push_back(plain);
  }
  std::string out;
  for (std::string& line : lines) {
    const std::size_t cells = line.empty() ? 1 : std::count(line.begin(), line.end(), ',') + 1;
    if (line.empty() || !(line[0] >= '0' && line[0] <= '9'))
      line += std::string(widest - cells, ',');
    out += line + "\r\n";
  }
  return out;
}

void ExpectSameReport(const ReportModel& a, const ReportModel& b) {
  ASSERT_EQ(a.head.size(), b.head.size());
  for (std::size_t i = 0; i < a.head.size(); ++i) {
    EXPECT_EQ(a.head[i].name, b.head[i].name);
    EXPECT_EQ(a.head[i].rows, b.head[i].rows) << a.head[i].name;
  }
  ASSERT_EQ(a.tail.size(), b.tail.size());
  for (std::size_t i = 0; i < a.tail.size(); ++i) EXPECT_EQ(a.tail[i].rows, b.tail[i].rows);
  EXPECT_EQ(a.recordHeader, b.recordHeader);
  std::vector<std::vector<std::string>> ra, rb;
  a.forEachRecord([&](const std::vector<std::string>& row) { ra.push_back(row); });
  b.forEachRecord([&](const std::vector<std::string>& row) { rb.push_back(row); });
  EXPECT_EQ(ra, rb);
}

TEST_P(HtmlReportTest, AReportASpreadsheetSavedAgainReadsAsTheSameReport) {
  const std::string csv = ReadText(folder.File("r.csv"));
  ReportFile original;
  std::string error;
  ASSERT_TRUE(original.Parse(csv, error)) << error;
  EXPECT_TRUE(original.Contradictions().empty());
  for (const std::string& saved : {AsCalcSavesIt(csv), AsExcelSavesIt(csv)}) {
    ReportFile again;
    ASSERT_TRUE(again.Parse(saved, error)) << error << "\n" << saved.substr(0, 400);
    ExpectSameReport(again.Model(), original.Model());
    EXPECT_TRUE(again.Contradictions().empty());
    EXPECT_EQ(HtmlReportText(again.Model()), HtmlReportText(original.Model()));
  }
}

// A hand-edited summary is read, with word of every figure that no longer adds up.
TEST_P(HtmlReportTest, AHandEditedSummaryIsReadWithAWarning) {
  std::string csv = ReadText(folder.File("r.csv"));
  ReportFile original;
  std::string error;
  ASSERT_TRUE(original.Parse(csv, error)) << error;
  const ReportModel model = original.Model();
  const ReportSection* rating = model.Find("REPORT_RATING");
  const ReportSection* time = model.Find("REPORT_TIME");
  ASSERT_TRUE(rating && time);
  ASSERT_EQ(rating->rows.size(), 4u);
  ASSERT_EQ(time->rows.size(), 4u);
  const std::vector<std::string>& write = rating->rows[2];
  ASSERT_EQ(write.size(), 4u);
  const std::string from =
      "\"WRITE\",\"" + write[1] + "\",\"" + write[2] + "\",\"" + write[3] + "\"";
  const std::string to = "\"WRITE\",\"" + std::to_string(std::stoi(write[1]) + 1) + "\",\"" +
                         write[2] + "\",\"" + write[3] + "\"";
  ASSERT_NE(csv.find(from), std::string::npos);
  csv.replace(csv.find(from), from.size(), to);
  const std::string avg = "\"READ\",\"" + time->rows[3][1] + "\"";
  ASSERT_NE(csv.find(avg), std::string::npos);
  csv.replace(csv.find(avg), avg.size(), "\"READ\",\"9.999\"");
  ReportFile edited;
  ASSERT_TRUE(edited.Parse(csv, error)) << error;
  const std::vector<std::string> found = edited.Contradictions();
  // The edited PASS, perhaps its ratio too, and the edited average; nothing else.
  auto has = [&](const std::string& start) {
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string& f) { return f.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(has("WRITE: PASS ")) << ::testing::PrintToString(found);
  EXPECT_TRUE(has("READ: time AVERAGE 9.999 in [REPORT_TIME]")) << ::testing::PrintToString(found);
  for (const std::string& f : found) {
    EXPECT_TRUE(f.rfind("WRITE: PASS ", 0) == 0 || f.rfind("WRITE: RATIO ", 0) == 0 ||
                f.rfind("READ: time AVERAGE", 0) == 0)
        << f;
  }
}

// A report cut at a line boundary is refused with the line, as is one cut within a line; read as
// partial, both give the records up to the cut.
TEST_P(HtmlReportTest, AReportCutShortIsRefusedUnlessReadAsPartial) {
  const std::string csv = ReadText(folder.File("r.csv"));
  const std::size_t record40 = csv.find("\"40\",\"");
  ASSERT_NE(record40, std::string::npos);
  const std::size_t lineOf40 = std::count(csv.begin(), csv.begin() + record40, '\n') + 1;
  struct Case {
    std::string text;
    std::size_t records;
  } cases[] = {{csv.substr(0, record40), 39}, {csv.substr(0, record40 + 12), 39}};
  for (const Case& c : cases) {
    ReportFile file;
    std::string error;
    EXPECT_FALSE(file.Parse(c.text, error));
    EXPECT_NE(error.find("line " + std::to_string(lineOf40) + ": "), std::string::npos) << error;
    ASSERT_TRUE(file.Parse(c.text, error, ReportFile::Options{true})) << error;
    EXPECT_EQ(file.RecordCount(), c.records);
    EXPECT_NE(file.Missing().find("[REPORT_TIME]"), std::string::npos) << file.Missing();
    const std::string html = HtmlReportText(file.Model());
    EXPECT_NE(html.find("id=\"partial\""), std::string::npos);
    EXPECT_NE(html.find("data-points=\"39\""), std::string::npos);
  }
  // A whole report read as partial is whole.
  ReportFile whole;
  std::string error;
  ASSERT_TRUE(whole.Parse(csv, error, ReportFile::Options{true}));
  EXPECT_EQ(whole.Missing(), "");
  EXPECT_FALSE(whole.Model().partial);
}

INSTANTIATE_TEST_SUITE_P(AuxOffAndOn, HtmlReportTest, ::testing::Bool());

TEST(ReportFileTest, RefusesWhatIsNotAReport) {
  const std::string head = "\"[CREATE]\"\r\n\"DATE\",\"2026/01/02 03:04:05\"\r\n\r\n";
  const std::string each =
      "\"[REPORT_EACH]\"\r\n\"DATA_NO\",\"UID\",\"I_RESULT\",\"I_TIME\",\"I_RSSI\","
      "\"I_RX_INP\"\r\n";
  const std::string tail =
      "\r\n\"[REPORT_TIME]\"\r\n\r\n\"[REPORT_RSSI]\"\r\n\r\n\"[REPORT_RATING]\"\r\n\r\n";
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {"", "line 1: the file is empty"},
      {"NAME,COUNT\r\nx,3\r\n", "line 1: a section heading"},
      {"[BASE]\r\nVERSION=127\r\n", "line 1: the report starts with [CREATE]"},
      {"\"[RS485]\"\r\n\"PORT\",\"COM3\"\r\n\r\n", "line 1: the report starts with [CREATE]"},
      {head + "DATE,2026\r\n", "line 4: a section heading"},
      {"\"[CREATE]\"\r\n\"DATE,2026\r\n", "line 2: a line of fields in double quotes"},
      {head, "line 4: no [REPORT_EACH]"},
      {head + "\"[REPORT_EACH]\"\r\n\"A\",\"B\"\r\n", "line 5: the [REPORT_EACH] header"},
      {head + each + "\"1\",\"\",\"OK\"\r\n" + tail, "line 6: a record of 3 fields"},
      {head + each + "\r\n\"[REPORT_TIME]\"\r\n\r\n", "no [REPORT_RSSI]"},
      // Numbers no device measures would scale the charts to nothing (or to no end).
      {head + each + "\"1\",\"\",\"OK\",\"inf\",\"170\",\"IN1\"\r\n" + tail,
       "line 6: the I_TIME field \"inf\""},
      {head + each + "\"1\",\"\",\"OK\",\"3.906\",\"nan\",\"IN1\"\r\n" + tail,
       "line 6: the I_RSSI field \"nan\""},
      {head + each + "\"1\",\"\",\"OK\",\"1e39\",\"170\",\"IN1\"\r\n" + tail, "I_TIME"},
      {head + each + "\"1\",\"\",\"OK\",\"3.906\",\"-1e308\",\"IN1\"\r\n" + tail, "I_RSSI"},
      {head + each + "\"1\",\"\",\"OK\",\"1e999\",\"170\",\"IN1\"\r\n" + tail, "I_TIME"},
  };
  for (const Case& c : cases) {
    ReportFile file;
    std::string error;
    EXPECT_FALSE(file.Parse(c.text, error)) << c.text;
    EXPECT_EQ(error.rfind("not a monitoring report (", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error << " / " << c.why;
  }
  // The same frame with a record of the header's width is a report, LF line ends too.
  ReportFile file;
  std::string error;
  std::string ok = head + each + "\"1\",\"\",\"NG\",\"3.906\",\"170\",\"IN1\"\r\n" + tail;
  EXPECT_TRUE(file.Parse(ok, error)) << error;
  EXPECT_EQ(file.RecordCount(), 1u);
  for (std::size_t i; (i = ok.find('\r')) != std::string::npos;) ok.erase(i, 1);
  EXPECT_TRUE(file.Parse(ok, error)) << error;
  EXPECT_FALSE(file.Read("/no/such/folder/r.csv", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(RunChartsTest, ColumnsKeepEveryOutlierAndFailure) {
  const float kNone = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v(100000, 4.0f);
  std::vector<uint8_t> failed(v.size(), 0);
  v[31234] = 90.0f;
  v[77777] = 0.5f;
  failed[77777] = 1;
  for (std::size_t i = 50000; i < 50100; ++i) v[i] = kNone;
  const std::vector<ColumnSpan> spans = ColumnSpans(v, failed, 0, v.size(), 800);
  ASSERT_EQ(spans.size(), 800u);
  float hi = 0, lo = 100;
  int failedColumns = 0;
  for (const ColumnSpan& s : spans) {
    ASSERT_TRUE(s.any);
    hi = std::max(hi, s.hi);
    lo = std::min(lo, s.lo);
    failedColumns += s.anyFailed;
  }
  EXPECT_EQ(hi, 90.0f);
  EXPECT_EQ(lo, 0.5f);
  EXPECT_EQ(failedColumns, 1);
  EXPECT_EQ(spans[77777 * 800 / 100000].failedLo, 0.5f);
  // Fewer cycles than columns: one column a cycle, a gap where nothing was measured.
  const std::vector<ColumnSpan> few = ColumnSpans({1, kNone, 3}, {0, 0, 1}, 0, 3, 3);
  EXPECT_TRUE(few[0].any && !few[1].any && few[2].anyFailed);
}

TEST(RunChartsTest, HistogramBinsAreWholeTimeUnitsAndCountEveryMeasuredTime) {
  std::vector<float> v;
  std::vector<uint8_t> failed;
  for (int units : {16, 16, 17, 19, 19, 19}) {
    v.push_back(static_cast<float>(ProcessingTimeMs(static_cast<uint16_t>(units))));
    failed.push_back(units == 17);
  }
  v.push_back(std::numeric_limits<float>::quiet_NaN());
  failed.push_back(0);
  Histogram h = HistogramOf(v, failed, kTimeQuantumMs, 60);
  EXPECT_EQ(h.Total(), 6);
  EXPECT_EQ(h.ok, (std::vector<int>{2, 0, 0, 3}));
  EXPECT_EQ(h.failed, (std::vector<int>{0, 1, 0, 0}));
  // A wide range: at most the bins asked for, each a whole number of units wide.
  v.assign({0.0f, 1000.0f});
  h = HistogramOf(v, {0, 0}, kTimeQuantumMs, 60);
  EXPECT_LE(h.ok.size(), 60u);
  EXPECT_NEAR(std::fmod(h.width / kTimeQuantumMs + 0.5, 1.0), 0.5, 1e-6);
  EXPECT_EQ(h.Total(), 2);
  EXPECT_EQ(HistogramOf({}, {}, kTimeQuantumMs, 60).Total(), 0);
}

}  // namespace

namespace {

// The markup of the chart `id` of a page.
std::string SvgOf(const std::string& html, const std::string& id) {
  const std::size_t at = html.find("id=\"" + id + "\"");
  return at == std::string::npos ? std::string() : html.substr(at, html.find("</svg>", at) - at);
}

// The x of each labelled tick of a chart's cycle axis, by its label.
std::map<std::string, double> TickXs(const std::string& svg) {
  std::map<std::string, double> ticks;
  const std::regex tick(
      "<line class=\"tick\" x1=\"([0-9.]+)\"[^>]*/><text x=\"[0-9.]+\" y=\"[0-9.]+\" "
      "text-anchor=\"middle\">([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator();
       ++it) {
    ticks[(*it)[2]] = std::stod((*it)[1]);
  }
  return ticks;
}

// The x of every point of a series' line, in drawing order.
std::vector<double> LineXs(const std::string& svg) {
  const std::size_t at = svg.find("<path class=\"line");
  const std::size_t d = svg.find(" d=\"", at) + 4;
  const std::string path = svg.substr(d, svg.find('"', d) - d);
  std::vector<double> xs;
  const std::regex point("[ML]([0-9.]+),");
  for (auto it = std::sregex_iterator(path.begin(), path.end(), point);
       it != std::sregex_iterator(); ++it) {
    xs.push_back(std::stod((*it)[1]));
  }
  return xs;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs with NG cycles of every kind the device gives (a tag out of the field, a spoiled answer).
class HtmlNgTest : public RunFixture {
 protected:
  std::string RunPage(const std::string& cycles) {
    settings.name = "COM3";
    device.faults.tagLeavePercent = 15;
    device.faults.corruptPercent = 4;
    Run(cycles);
    EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
    return HtmlReportText(ReportModelOf(seq.Report(), LocalTime(1767225600)));
  }
  // (cycle, command) of every NG of the run, in cycle order.
  std::vector<std::pair<std::size_t, int>> Ngs() const {
    std::vector<std::pair<std::size_t, int>> ngs;
    std::size_t cycle = 0;
    seq.Store().Records().ForEach([&](const CycleRecord& r) {
      ++cycle;
      for (int k = 0; k < kCommandCount; ++k) {
        if (r.cmd[k].result != CmdResult::kNone && r.cmd[k].result != CmdResult::kOk) {
          ngs.emplace_back(cycle, k);
        }
      }
    });
    return ngs;
  }
};

// Cycle n is drawn at n on its axis: the line of a 3-cycle run starts under tick 1 and ends under
// tick 3, that of a 60-cycle run ends under tick 60 and starts on the frame's left edge.
TEST_F(HtmlNgTest, CycleNIsDrawnAtNOnItsAxis) {
  const std::string html = RunPage("3");
  for (const char* id : {"time-0", "rssi-0"}) {
    const std::string svg = SvgOf(html, id);
    const std::map<std::string, double> ticks = TickXs(svg);
    const std::vector<double> xs = LineXs(svg);
    ASSERT_EQ(ticks.size(), 3u) << svg;
    ASSERT_FALSE(xs.empty());
    EXPECT_DOUBLE_EQ(xs.front(), ticks.at("1")) << id;
    EXPECT_DOUBLE_EQ(xs.back(), ticks.at("3")) << id;
    EXPECT_NE(std::find(xs.begin(), xs.end(), ticks.at("2")), xs.end()) << id;
  }
}

TEST_F(HtmlNgTest, EveryNgIsMarkedAndListedWithALinkToItsCycle) {
  const std::string html = RunPage("60");
  const auto ngs = Ngs();
  ASSERT_GE(ngs.size(), 4u);  // enough to mean something; the draws give about 10
  const std::string time0 = SvgOf(html, "time-0");
  const std::vector<double> xs = LineXs(time0);
  ASSERT_FALSE(xs.empty());
  EXPECT_DOUBLE_EQ(TickXs(time0).at("60"), 854.0);
  // Each NG a dot at its value, or a bar at the foot where it has none (one cycle a column).
  for (int k = 0; k < kCommandCount; ++k) {
    int expected = 0;
    for (const auto& [cycle, command] : ngs) expected += command == k;
    for (const char* kind : {"time-", "rssi-"}) {
      const std::string svg = SvgOf(html, kind + std::to_string(k));
      EXPECT_EQ(Occurrences(svg, "m-3.0,0a") + Occurrences(svg, "v-7"), expected) << kind << k;
    }
  }
  // The list: every NG in cycle order, the first page in the page itself, each a link.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, std::regex("id=\"ng-list\" data-rows=\"(\\d+)\"")));
  EXPECT_EQ(std::stoul(m[1]), ngs.size());
  const std::string data = html.substr(html.find("\"ng\":["));
  std::vector<std::pair<std::size_t, int>> listed;
  const std::regex entry("\\[(\\d+),(\\d),\"");
  for (auto it = std::sregex_iterator(data.begin(), data.end(), entry);
       it != std::sregex_iterator(); ++it) {
    listed.emplace_back(std::stoul((*it)[1]), std::stoi((*it)[2]));
  }
  EXPECT_EQ(listed, ngs);
  for (std::size_t i = 0; i < std::min<std::size_t>(ngs.size(), 25); ++i) {
    const std::string link = "<a href=\"#cycle=" + std::to_string(ngs[i].first) +
                             "&amp;cmd=" + std::to_string(ngs[i].second) + "\">";
    EXPECT_NE(html.find(link), std::string::npos) << link;
  }
  // Pages of 25: the pager only where there is more than one.
  EXPECT_EQ(html.find("id=\"ng-pager\"") != std::string::npos, ngs.size() > 25);
}

// A live run's charts take the store's numbers: a time over 9999 ms is carried as it is, and the
// histogram's average lies among its bars, not at the capped text "9999".
TEST(HtmlReportFigures, ALiveRunsChartsTakeTheStoresValuesNotTheRoundedTexts) {
  SetStringTable(MonitorStringTable());
  std::vector<CycleRecord> records(2);
  for (std::size_t i = 0; i < records.size(); ++i) {
    CycleRecord::Command& c = records[i].cmd[kInventory];
    c.result = CmdResult::kOk;
    c.hasTime = c.hasRssi = true;
    c.timeUnits = static_cast<uint16_t>(41000 + 4 * i);  // 10,009.74 and 10,010.72 ms
    c.rssi = 170;
  }
  ReportModel model;
  model.head.push_back(ReportSection{"CREATE", {{"DATE", "2026/01/01 00:00:00"}}});
  model.recordHeader = {"DATA_NO", "UID", "I_RESULT", "I_TIME", "I_RSSI", "I_RX_INP"};
  model.forEachRecord = [&](const ReportRowVisitor& visit) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      visit({std::to_string(i + 1), "", "OK", "9999", "170", "IN1"});
    }
    return true;
  };
  model.tail.push_back(ReportSection{
      "REPORT_TIME",
      {{"COMMAND", "AVERAGE", "SIGMA", "3_SIGMA"}, {"INVENTORY", "9999", "0.488", "1.464"}}});
  ReportFigures& figures = model.figures.emplace();
  figures.forEachCycle = [&](const ReportFigures::CycleVisitor& visit) {
    for (const CycleRecord& r : records) visit(r);
    return true;
  };
  RunningStats stats;
  for (const CycleRecord& r : records) stats.Add(ProcessingTimeMs(r.cmd[kInventory].timeUnits));
  figures.time[kInventory] = {stats.count, stats.Average(), stats.Deviation()};

  const std::string html = HtmlReportText(model);
  EXPECT_EQ(
      CarriedValues(html, kInventory, "time"),
      (std::vector<std::string>{"10009.74", "10010.717"}));  // as floats, as the window keeps them
  const std::string hist = SvgOf(html, "hist-0");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(hist, m, std::regex("<line class=\"avg\" x1=\"([0-9.]+)\"")));
  const double avg = std::stod(m[1]);
  std::vector<double> bars;
  const std::regex bar("<rect class=\"bar[^\"]*\" data-count=\"\\d+\" x=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(hist.begin(), hist.end(), bar); it != std::sregex_iterator();
       ++it) {
    bars.push_back(std::stod((*it)[1]));
  }
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_GT(avg, bars.front());
  EXPECT_LT(avg, bars.back());
  // The same model read from a file (no figures) keeps to its texts.
  model.figures.reset();
  EXPECT_EQ(CarriedValues(HtmlReportText(model), kInventory, "time"),
            (std::vector<std::string>{"9999", "9999"}));
}

// Per tag, when more than one UID appears: each tag's executions, passes, ratio and figures; the
// cycles whose inventory found no tag on a row of their own.
TEST(HtmlReportFigures, PerTagFiguresWhenMoreThanOneUidAppears) {
  SetStringTable(MonitorStringTable());
  auto page = [](const std::string& records) {
    const std::string text =
        "\"[CREATE]\"\r\n\"DATE\",\"2026/01/02 03:04:05\"\r\n\r\n\"[REPORT_EACH]\"\r\n"
        "\"DATA_NO\",\"UID\",\"I_RESULT\",\"I_TIME\",\"I_RSSI\",\"I_RX_INP\",\"R_RESULT\","
        "\"R_TIME\",\"R_RSSI\",\"R_RX_INP\"\r\n" +
        records +
        "\r\n\"[REPORT_TIME]\"\r\n\r\n\"[REPORT_RSSI]\"\r\n\r\n\"[REPORT_RATING]\"\r\n\r\n";
    ReportFile file;
    std::string error;
    EXPECT_TRUE(file.Parse(text, error)) << error;
    return HtmlReportText(file.Model());
  };
  const std::string a = "E007000000000001", b = "E007000000000002";
  const std::string html =
      page("\"1\",\"" + a +
           "\",\"OK\",\"3.906\",\"170\",\"IN1\",\"OK\",\"6.592\",\"168\",\"IN1\"\r\n" + "\"2\",\"" +
           b + "\",\"OK\",\"4.150\",\"160\",\"IN1\",\"NG(VERIFY)\",\"6.836\",\"150\",\"IN1\"\r\n" +
           "\"3\",\"\",\"NG\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n" + "\"4\",\"" + b +
           "\",\"OK\",\"4.150\",\"162\",\"IN1\",\"OK\",\"6.592\",\"170\",\"IN1\"\r\n");
  const std::string row = "<tr data-uid=\"";
  EXPECT_NE(html.find(row + a + "\"><th>" + a +
                      "</th><th>INVENTORY</th><td>1</td><td>1</td>"
                      "<td>100.0%</td><td>3.906</td><td>0.000</td><td>170.00</td><td>0.00</td>"),
            std::string::npos);
  EXPECT_NE(html.find(row + b + "\"><th>" + b +
                      "</th><th>INVENTORY</th><td>2</td><td>2</td>"
                      "<td>100.0%</td><td>4.150</td><td>0.000</td><td>161.00</td><td>1.00</td>"),
            std::string::npos);
  // A verify failure counts as an execution without a pass and leaves the figures alone.
  EXPECT_NE(html.find(row + b + "\"><th>" + b +
                      "</th><th>READ</th><td>2</td><td>1</td>"
                      "<td>50.0%</td><td>6.592</td><td>0.000</td><td>170.00</td><td>0.00</td>"),
            std::string::npos);
  EXPECT_NE(html.find(row + "\"><th>" + LoadText(388) +
                      "</th><th>INVENTORY</th><td>1</td><td>0</td>"
                      "<td>0.0%</td><td></td>"),
            std::string::npos);
  // The NG list names the verify failure's cause.
  EXPECT_NE(html.find("<td>NG(VERIFY)</td><td>" + LoadText(393) + "</td>"), std::string::npos);
  // One tag (and the cycles without one): no per-tag table.
  EXPECT_EQ(page("\"1\",\"" + a +
                 "\",\"OK\",\"3.906\",\"170\",\"IN1\",\"\",\"\",\"\",\"\"\r\n"
                 "\"2\",\"\",\"NG\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
                .find("id=\"tags\""),
            std::string::npos);
}

// The labels of the average and ±3σ never overlap, however close the lines are, and stay within
// the plot.
TEST(RunChartsTest, MarkLabelsNeverOverlap) {
  struct Case {
    double avg, sigma3;
  } cases[] = {{200, 0}, {200, 2}, {200, 15}, {200, 120}, {5, 3}, {395, 3}};
  for (const Case& c : cases) {
    std::vector<MarkLabel> labels(3);
    const double xs[3] = {c.avg, c.avg - c.sigma3, c.avg + c.sigma3};
    for (int i = 0; i < 3; ++i) {
      labels[i].lineX = xs[i];
      labels[i].width = 22;
      labels[i].side = i == 0 ? 0 : i == 1 ? -1 : 1;
    }
    PlaceMarkLabels(labels, 0, 400);
    EXPECT_EQ(labels[0].row, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(labels[i].left, 0) << c.avg << " " << c.sigma3;
      EXPECT_LE(labels[i].left + labels[i].width, 400) << c.avg << " " << c.sigma3;
      for (int j = 0; j < i; ++j) {
        const bool apart = labels[i].row != labels[j].row ||
                           labels[i].left >= labels[j].left + labels[j].width ||
                           labels[j].left >= labels[i].left + labels[i].width;
        EXPECT_TRUE(apart) << c.avg << " " << c.sigma3 << ": " << i << " and " << j;
      }
    }
  }
  // Lines far apart keep every label on the top row.
  std::vector<MarkLabel> wide(3);
  const double xs[3] = {200, 80, 320};
  for (int i = 0; i < 3; ++i) wide[i] = MarkLabel{xs[i], 22, i == 0 ? 0 : i == 1 ? -1 : 1};
  PlaceMarkLabels(wide, 0, 400);
  for (const MarkLabel& l : wide) EXPECT_EQ(l.row, 0);
}

}  // namespace

namespace {

// A run that ended in a communication failure (its port lost) reports the commands of its last
// cycle, which was never stored: one inventory more than the records, its pass and its sample in
// the averages. That is no contradiction; the same figures with the records' own count are.
TEST(ReportContradictions, TheUnstoredLastCycleOfAFailedRunIsNoContradiction) {
  auto report = [](const std::string& exec) {
    return "\"[CREATE]\"\r\n\"DATE\",\"2026/01/02 03:04:05\"\r\n\r\n\"[REPORT_EACH]\"\r\n"
           "\"DATA_NO\",\"UID\",\"I_RESULT\",\"I_TIME\",\"I_RSSI\",\"I_RX_INP\"\r\n"
           "\"1\",\"E007000000000001\",\"OK\",\"6.836\",\"170\",\"IN1\"\r\n"
           "\"2\",\"E007000000000001\",\"OK\",\"6.836\",\"170\",\"IN1\"\r\n"
           "\"3\",\"E007000000000001\",\"OK\",\"6.836\",\"170\",\"IN1\"\r\n\r\n"
           "\"[REPORT_TIME]\"\r\n\"COMMAND\",\"AVERAGE\",\"SIGMA\",\"3_SIGMA\"\r\n"
           "\"INVENTORY\",\"6.897\",\"0.106\",\"0.317\"\r\n\r\n"
           "\"[REPORT_RSSI]\"\r\n\"COMMAND\",\"AVERAGE\",\"SIGMA\"\r\n"
           "\"INVENTORY\",\"168.50\",\"2.60\"\r\n\r\n"
           "\"[REPORT_RATING]\"\r\n\"COMMAND\",\"PASS\",\"EXEC\",\"RATIO\"\r\n"
           "\"INVENTORY\",\"4\",\"" +
           exec + "\",\"100\"\r\n\r\n";
  };
  ReportFile failed, edited;
  std::string error;
  ASSERT_TRUE(failed.Parse(report("4"), error)) << error;
  EXPECT_EQ(failed.Contradictions(), std::vector<std::string>{});
  // Three executions and four passes: the summary was written over.
  ASSERT_TRUE(edited.Parse(report("3"), error)) << error;
  const std::vector<std::string> found = edited.Contradictions();
  EXPECT_FALSE(found.empty());
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& f) {
    return f.rfind("INVENTORY: PASS 4", 0) == 0;
  })) << ::testing::PrintToString(found);
}

}  // namespace
