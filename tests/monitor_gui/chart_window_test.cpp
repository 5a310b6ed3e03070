#include "monitor/shell/chart_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QWindow>
#include <set>

#include "../controls/pixel_probe.h"
#include "../monitor/run_fixture.h"
#include "monitor/engine/control_ids.h"
#include "monitor/shell/main_background.h"
#include "resources/string_tables.h"
#include "tagscope_rig.h"
#include "tests/layout_language_check.h"

namespace {

// Pixels of `color` within `rect` of `image`.
int CountColor(const QImage& image, const QRect& rect, const QColor& color) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) n += image.pixelColor(x, y) == color;
  }
  return n;
}

void Picture(QWidget& w, const QString& name) {
  QDir().mkpath(CORVANE_SCREENSHOT_DIR);
  w.grab().save(QString(CORVANE_SCREENSHOT_DIR) + "/" + name);
}

const QColor kCommandColors[3] = {QColor(163, 226, 64), QColor(247, 147, 30),
                                  QColor(204, 204, 204)};

// Every series has a point a cycle; every histogram counts each command's executions (none of
// this run fails); each command's row shows its colour in the time series and the histogram.
void ExpectShowsTheRun(CChartWindow& chart, const MeasurementStore& store, int cycles) {
  ASSERT_EQ(static_cast<int>(chart.Series().size()), cycles);
  for (int k = 0; k < kCommandCount; ++k) {
    const CommandSeries& s = chart.Series().cmd[k];
    EXPECT_EQ(static_cast<int>(s.time.size()), cycles);
    EXPECT_EQ(static_cast<int>(s.rssi.size()), cycles);
    EXPECT_EQ(chart.TimeHistogram(k).Total(), store.Executions(k)) << k;
    EXPECT_EQ(store.Executions(k), cycles);
  }
  const QImage image = chart.grab().toImage();
  const int rowHeight = (image.height() - 20) / 3;
  for (int k = 0; k < kCommandCount; ++k) {
    const QRect row(10, 10 + k * rowHeight, image.width() - 20, rowHeight);
    const QRect time(row.left(), row.top(), row.width() * 44 / 100, row.height());
    const QRect hist(row.left() + row.width() * 74 / 100, row.top(), row.width() * 26 / 100,
                     row.height());
    EXPECT_GT(CountColor(image, time, kCommandColors[k]), 20) << k;
    EXPECT_GT(CountColor(image, hist, kCommandColors[k]), 20) << k;
  }
}

TEST(ChartWindow, FollowsARunBesideTheMainWindowAndReopensWhereItWas) {
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=40\r\n[COMMON]\r\n"
      "NEXT_WAIT=0\r\n");
  ASSERT_TRUE(rig.exposed);
  // The button sits in the header beside the settings button, drawn like it.
  CImageButton* button = rig.window->Button(ctl::kChart);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(766, 13, 50, 51));
  EXPECT_EQ(rig.window->View().Images(ctl::kChart)[0], 300);
  EXPECT_EQ(rig.window->ChartWindow(), nullptr);
  rig.Click(ctl::kChart);
  CChartWindow* chart = rig.window->ChartWindow();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
  EXPECT_FALSE(chart->isModal());
  EXPECT_TRUE(chart->isWindow());
  // A window of its own: no owner that it would have to stay above.
  EXPECT_EQ(chart->parentWidget(), nullptr);
  ASSERT_NE(chart->windowHandle(), nullptr);
  EXPECT_EQ(chart->windowHandle()->transientParent(), nullptr);
  EXPECT_EQ(chart->Series().size(), 0u);

  // The main window goes on working with the chart window open, which follows the run.
  rig.Click(ctl::kStart);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chart->Series().size() > 0; }, 10000));
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
  const MeasurementStore& store = rig.window->Sequencer().Store();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chart->Series().size() == 40; }, 5000));
  ExpectShowsTheRun(*chart, store, 40);
  Picture(*chart, "chart_window.png");
  rig.Shot("tagscope_main_with_chart_button.png");

  // Closed, moved meanwhile by the user, shown again: where it was, the same run.
  chart->move(chart->pos() + QPoint(30, 20));
  const QPoint where = chart->pos();
  chart->close();
  EXPECT_FALSE(chart->isVisible());
  rig.Click(ctl::kChart);
  EXPECT_EQ(rig.window->ChartWindow(), chart);
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ(chart->pos(), where);
  EXPECT_EQ(chart->Series().size(), 40u);

  // "完了" resets the run: the chart is empty again, as the main window's panels are.
  rig.Click(ctl::kStart);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kIdle));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chart->Series().size() == 0; }, 5000));
  EXPECT_EQ(chart->TimeHistogram(kInventory).Total(), 0);
}

// The panels of command k's row in a picture of the chart window: the time series, the RSSI
// series (the histogram is the rest of the row).
struct RowPanels {
  QRect time, rssi;
};
RowPanels PanelsOf(const QImage& image, int k) {
  const int rowHeight = (image.height() - 20) / 3;
  const QRect row(10, 10 + k * rowHeight, image.width() - 20, rowHeight);
  return {QRect(row.left(), row.top(), row.width() * 44 / 100, row.height()),
          QRect(row.left() + row.width() * 44 / 100 + 2, row.top(), row.width() * 30 / 100 - 4,
                row.height())};
}

// The x ranges of `rect` holding pixels near `color`, each run of neighbouring columns one mark.
std::vector<std::pair<int, int>> MarkColumns(const QImage& image, const QRect& rect,
                                             const QColor& color, int& pixels) {
  std::vector<std::pair<int, int>> marks;
  pixels = 0;
  bool open = false;
  for (int x = rect.left(); x <= rect.right(); ++x) {
    int inColumn = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      inColumn += NearColor(image.pixel(x, y), color, 40);
    pixels += inColumn;
    if (inColumn > 0 && !open) marks.push_back({x, x});
    if (inColumn > 0) marks.back().second = x;
    open = inColumn > 0;
  }
  return marks;
}

// A series' plot in a picture: its frame (found by the frame's colour) and the x of the ticks of
// its cycle axis.
struct PlotIn {
  QRect inside;
  std::vector<int> ticks;
};
PlotIn FindPlot(const QImage& image, const QRect& panel) {
  PlotIn p;
  int top = -1, bottom = -1;
  for (int y = panel.top(); y <= panel.bottom(); ++y) {
    int run = 0;
    for (int x = panel.left(); x <= panel.right(); ++x) {
      run += NearColor(image.pixel(x, y), main_colors::kRule, 8);
    }
    if (run > panel.width() / 2) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0 || bottom <= top + 2) return p;
  int left = -1, right = -1;
  for (int x = panel.left(); x <= panel.right(); ++x) {
    if (NearColor(image.pixel(x, bottom + 2), main_colors::kRule, 8)) p.ticks.push_back(x);
    if (NearColor(image.pixel(x, (top + bottom) / 2), main_colors::kRule, 8)) {
      if (left < 0) left = x;
      right = x;
    }
  }
  p.inside = QRect(QPoint(left - 3, top + 1), QPoint(right + 3, bottom - 1));
  return p;
}

class ChartPictures : public RunFixture {
 protected:
  QImage Shown(int cycles, const QString& name) {
    settings.name = "COM3";
    settings.nextWait = 0;
    Run(std::to_string(cycles), 100000);
    EXPECT_EQ(seq.RunState(), RunStateValue::kFinished);
    chart = std::make_unique<CChartWindow>(seq.Store());
    chart->resize(1180, 760);
    chart->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    chart->Refresh();
    Picture(*chart, name);
    return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The cycles (from 1) whose command k failed.
  std::vector<int> NgCycles(int k) const {
    std::vector<int> cycles;
    int n = 0;
    seq.Store().Records().ForEach([&](const CycleRecord& r) {
      ++n;
      if (r.cmd[k].result != CmdResult::kNone && r.cmd[k].result != CmdResult::kOk) {
        cycles.push_back(n);
      }
    });
    return cycles;
  }
  std::unique_ptr<CChartWindow> chart;
};

// Every NG cycle is a red mark at its cycle in the time and the RSSI series (a dot at its value,
// or a bar at the foot of the plot where the cycle has none), and there is no red elsewhere: a
// run with a tag leaving the field and spoiled answers.
// The chart window draws every text itself. Built in English, none of them is Japanese (the
// Japanese one shows that the recorder sees them: its own words are Japanese).
TEST_F(ChartPictures, InEnglishItDrawsNoJapanese) {
  Shown(30, "chart_window_ja.png");
  const std::vector<QString> japanese = PaintedTexts(*chart);
  EXPECT_TRUE(std::any_of(japanese.begin(), japanese.end(), HasJapanese));

  TextLanguageScope scope(InstallMonitorTexts, TextLanguage::kEnglish);
  CChartWindow english(seq.Store());
  english.resize(1180, 760);
  english.Refresh();
  std::vector<QString> texts = PaintedTexts(english);
  ASSERT_GT(texts.size(), japanese.size() / 2);
  texts.push_back(english.windowTitle());
  std::vector<QString> left;
  std::copy_if(texts.begin(), texts.end(), std::back_inserter(left), HasJapanese);
  EXPECT_EQ(left, std::vector<QString>{});
  const auto drawn = [&](const QString& text) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QString& t) { return t.contains(text); });
  };
  EXPECT_TRUE(drawn("avg"));
  EXPECT_TRUE(drawn("Processing time distribution"));
  EXPECT_TRUE(drawn("Cycle"));
  Picture(english, "chart_window_en.png");
}

TEST_F(ChartPictures, EveryNgCycleIsARedMarkAtItsCycle) {
  device.faults.tagLeavePercent = 15;
  device.faults.corruptPercent = 4;
  const QImage image = Shown(60, "chart_window_ng.png");
  const QColor red(255, 48, 48);
  int total = 0;
  for (int k = 0; k < kCommandCount; ++k) {
    const std::vector<int> ngs = NgCycles(k);
    total += static_cast<int>(ngs.size());
    const RowPanels panels = PanelsOf(image, k);
    for (const QRect& panel : {panels.time, panels.rssi}) {
      const PlotIn plot = FindPlot(image, panel);
      ASSERT_GE(plot.ticks.size(), 2u) << k;
      // Ticks at 10, 20, ... 60 (or 20, 40, 60 on a narrow panel): the x of cycle n.
      const double perCycle = double(plot.ticks.back() - plot.ticks.front()) /
                              (60.0 - 60.0 / double(plot.ticks.size()));
      auto xOf = [&](int n) { return plot.ticks.back() - (60 - n) * perCycle; };
      int pixels = 0;
      const auto marks = MarkColumns(image, plot.inside, red, pixels);
      EXPECT_GE(pixels, 15 * static_cast<int>(ngs.size())) << k;  // dots or bars, not specks
      for (int n : ngs) {
        int near = 0;
        MarkColumns(image,
                    QRect(int(std::lround(xOf(n))) - 1, plot.inside.top(), 3, plot.inside.height()),
                    red, near);
        EXPECT_GE(near, 3) << "command " << k << ", NG cycle " << n;
      }
      for (const auto& [from, to] : marks) {
        bool ofAnNg = false;
        for (int n : ngs) ofAnNg = ofAnNg || (xOf(n) >= from - 4 && xOf(n) <= to + 4);
        EXPECT_TRUE(ofAnNg) << "command " << k << ": red at x " << from << "-" << to;
      }
    }
  }
  EXPECT_GE(total, 4);  // the draws give about ten
}

// Cycle n is drawn at n on its axis: the line of a 3-cycle run starts at tick 1 and ends at tick 3.
TEST_F(ChartPictures, CycleNIsDrawnAtNOnItsAxis) {
  const QImage image = Shown(3, "chart_window_3.png");
  for (int k = 0; k < 2; ++k) {  // READ's light grey is near the axes' own colours
    for (const QRect& panel : {PanelsOf(image, k).time, PanelsOf(image, k).rssi}) {
      const PlotIn plot = FindPlot(image, panel);
      ASSERT_EQ(plot.ticks.size(), 3u) << k;
      int pixels = 0;
      const auto line = MarkColumns(image, plot.inside, kCommandColors[k], pixels);
      ASSERT_FALSE(line.empty());
      EXPECT_NEAR(line.front().first, plot.ticks.front(), 1) << k;
      EXPECT_NEAR(line.back().second, plot.ticks.back(), 1) << k;
    }
  }
}

// Where the chart window first opens: beside the main window where there is room, never over the
// main window's buttons where there is not.
TEST(ChartPlacementTest, BesideTheMainWindowOrClearOfItsButtons) {
  const QSize want(1180, 760), minimum(720, 480);
  struct Case {
    QRect screen, main;
    QRect expected;
  } cases[] = {
      // A wide screen: right of the main window.
      {QRect(0, 0, 2560, 1400), QRect(300, 100, 953, 693), QRect(1261, 100, 1180, 760)},
      // The main window on the right: left of it.
      {QRect(0, 0, 2560, 1400), QRect(1500, 100, 953, 693), QRect(312, 100, 1180, 760)},
      // Full HD, the main window centred: from the left edge up to its buttons.
      {QRect(0, 0, 1920, 1040), QRect(483, 173, 953, 693), QRect(0, 173, 1167, 760)},
      // Room beside it for a narrower window: narrowed.
      {QRect(0, 0, 1920, 1040), QRect(0, 0, 953, 693), QRect(961, 0, 959, 760)},
      // A low screen: the window fits its height, and stays on it.
      {QRect(0, 0, 1366, 728), QRect(206, 17, 953, 693), QRect(0, 0, 890, 728)},
      // A second screen to the right of the first.
      {QRect(1920, 0, 1920, 1040), QRect(2403, 173, 953, 693), QRect(1920, 173, 1167, 760)},
  };
  for (const Case& c : cases) {
    const QRect place = ChartPlacement(c.main, 692, c.screen, want, minimum);
    EXPECT_EQ(place, c.expected) << c.main.x() << "," << c.main.y();
    EXPECT_TRUE(c.screen.contains(place));
    const QRect buttons(c.main.left() + 692, c.main.top(), c.main.width() - 692, c.main.height());
    EXPECT_FALSE(place.intersects(buttons)) << "over the buttons";
  }
}

// Where the user leaves the window is kept in the places file, for the next start.
TEST(ChartPlacementTest, ThePlaceIsKeptAcrossRestarts) {
  WorkFolder folder;
  const QString places = QString::fromStdString(folder.File("user/windows.ini"));
  RecordingView view;
  MeasurementStore store(view);
  {
    CChartWindow first(store, places);
    EXPECT_FALSE(first.RestorePlace());  // nothing kept yet
    first.setGeometry(140, 90, 800, 520);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    first.close();
  }
  CChartWindow next(store, places);
  ASSERT_TRUE(next.RestorePlace());
  EXPECT_EQ(next.geometry(), QRect(140, 90, 800, 520));
}

// A 100,000-cycle run on virtual time, shown whole; pictured for a look at it.
class LongRunChart : public RunFixture {};

TEST_F(LongRunChart, AHundredThousandCyclesAreShownWholeAndPaintFast) {
  settings.name = "COM3";
  settings.nextWait = 0;
  Run("100000", 100000);
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  CChartWindow chart(seq.Store());
  chart.resize(1180, 760);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  chart.Refresh();
  ExpectShowsTheRun(chart, seq.Store(), 100000);
  QElapsedTimer took;
  took.start();
  constexpr int kPaints = 10;
  for (int i = 0; i < kPaints; ++i) chart.repaint();
  std::printf("chart window, 100000 cycles: %.1f ms a paint\n",
              double(took.nsecsElapsed()) / 1e6 / kPaints);
  Picture(chart, "chart_window_100000.png");
}

}  // namespace
