#include "monitor/shell/chart_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include "../monitor/run_fixture.h"
#include "monitor/engine/control_ids.h"
#include "tagscope_rig.h"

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
