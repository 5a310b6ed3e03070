#include "monitor/engine/html_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "monitor/engine/report_reader.h"
#include "monitor/engine/run_charts.h"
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

TEST_P(HtmlReportTest, TheCsvReadBackGivesTheSameReportAndTheSamePage) {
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
  EXPECT_EQ(HtmlReportText(read), ReadText(folder.File("r.html")));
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
      {"[BASE]\r\nVERSION=127\r\n", "line 1: a section heading"},
      {"\"[RS485]\"\r\n\"PORT\",\"COM3\"\r\n\r\n", "line 1: the report starts with [CREATE]"},
      {head + "DATE,2026\r\n", "line 4: a section heading"},
      {"\"[CREATE]\"\r\nDATE,2026\r\n", "line 2: a line of fields in double quotes"},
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
    v.push_back(static_cast<float>(TimeOfUnits(static_cast<uint16_t>(units))));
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
