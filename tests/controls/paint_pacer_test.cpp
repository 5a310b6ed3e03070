// The window's repaints during a fast run: a burst of display changes costs one repaint, the
// widgets' state changes at once, and the last state always ends up on the screen.
#include "controls/paint_pacer.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>
#include <vector>

#include "controls/qt_host.h"
#include "controls/qt_view.h"
#include "controls/static_ex.h"

namespace {

// A window of value labels, like a result panel, with its Qt host on a clock the test moves.
class PaintPacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 200);
    window_->setAutoFillBackground(true);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor(55, 58, 58));
    window_->setPalette(palette);
    for (int i = 0; i < 4; ++i) {
      auto* label = new CStaticEx(window_.get());
      label->setGeometry(10 + 95 * i, 20, 90, 40);
      label->setAlignment(Qt::AlignCenter);
      label->SetTextColor(0xFFFFFF);
      label->SetFontHeight(24);
      // Opaque cells and transparent labels over the window's background, as on the panels.
      if (i % 2 == 0) {
        label->SetBkColor(0x7E7E7E);
      } else {
        label->SetTransparent();
      }
      labels_.push_back(label);
    }
    host_ = std::make_unique<QtHost>(window_.get());
    host_->Paints().SetClock([this] { return now_; });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // Let the first frame go by, so each test starts with nothing pending.
    now_ += PaintPacer::kFrameMs;
    host_->PumpPaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host_->Paints().Holding(); }));
    now_ += PaintPacer::kFrameMs;
  }

  // One answer of a run: every label shows a new value, and the engine pumps paints before its
  // next request.
  void Answer(int n) {
    for (CStaticEx* label : labels_) label->SetText(QString::number(n));
    host_->PumpPaint();
  }

  // Paints of the labels on the window, not counting the renderings of ScreenShowsEveryLabel.
  int LabelPaints() const { return AllLabelPaints() - renderPaints_; }

  // True when the window's backing store (what is on the screen, not a fresh rendering) shows
  // every label as it is now.
  bool ScreenShowsEveryLabel() {
    const int before = AllLabelPaints();
    const QImage shown = window_->screen()
                             ->grabWindow(window_->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage now = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    renderPaints_ += AllLabelPaints() - before;
    for (const CStaticEx* label : labels_) {
      if (shown.copy(label->geometry()) != now.copy(label->geometry())) return false;
    }
    return true;
  }

  int AllLabelPaints() const {
    int paints = 0;
    for (const CStaticEx* label : labels_) paints += label->PaintCount();
    return paints;
  }

  uint32_t now_ = 1000;
  int renderPaints_ = 0;
  std::unique_ptr<QWidget> window_;
  std::vector<CStaticEx*> labels_;
  std::unique_ptr<QtHost> host_;
};

TEST_F(PaintPacerTest, ABurstOfAnswersIsPaintedOnceAndItsLastStateAtTheEndOfTheFrame) {
  PaintPacer& paints = host_->Paints();
  const int repaints = paints.Repaints();
  const int labelPaints = LabelPaints();

  // The first change after a quiet frame is painted at once.
  Answer(1);
  EXPECT_EQ(paints.Repaints(), repaints + 1);
  EXPECT_EQ(LabelPaints(), labelPaints + static_cast<int>(labels_.size()));
  EXPECT_TRUE(ScreenShowsEveryLabel());

  // The rest of the burst within the frame: the labels' state follows at once, the painting
  // waits.
  for (int n = 2; n <= 200; ++n) Answer(n);
  EXPECT_EQ(labels_.back()->text(), QStringLiteral("200"));
  EXPECT_EQ(paints.Repaints(), repaints + 1);
  EXPECT_TRUE(paints.Holding());
  EXPECT_FALSE(ScreenShowsEveryLabel());

  // The event loop paints the last state once the frame is over, and only once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.Holding(); }));
  EXPECT_EQ(paints.Repaints(), repaints + 2);
  EXPECT_EQ(LabelPaints(), labelPaints + 2 * static_cast<int>(labels_.size()));
  EXPECT_TRUE(ScreenShowsEveryLabel());
  QTest::qWait(2 * PaintPacer::kFrameMs);
  EXPECT_EQ(paints.Repaints(), repaints + 2);
}

TEST_F(PaintPacerTest, AHandlerThatKeepsTheEventLoopAwayIsPaintedByThePumpItself) {
  PaintPacer& paints = host_->Paints();
  Answer(1);
  Answer(2);
  ASSERT_TRUE(paints.Holding());
  const int repaints = paints.Repaints();
  // The frame is just over: the request goes out first, the event loop paints after it.
  now_ += PaintPacer::kFrameMs;
  Answer(3);
  EXPECT_TRUE(paints.Holding());
  EXPECT_EQ(paints.Repaints(), repaints);
  // A long handler that has not returned to the event loop for a further frame: its frames
  // still move.
  now_ += PaintPacer::kFrameMs;
  Answer(4);
  EXPECT_FALSE(paints.Holding());
  EXPECT_EQ(paints.Repaints(), repaints + 1);
  EXPECT_TRUE(ScreenShowsEveryLabel());
}

TEST_F(PaintPacerTest, AFrameThatEndsWhileTheEngineWaitsIsPaintedAfterItsNextRequest) {
  PaintPacer& paints = host_->Paints();
  // Long frames, so that the test's own pace cannot decide anything.
  paints.SetFrameMs(300);
  now_ += 300;
  Answer(1);
  Answer(2);
  ASSERT_TRUE(paints.Holding());
  const int repaints = paints.Repaints();
  // The frame ends while the engine waits for the answer to its last request: no repaint yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.Due() || !paints.Holding(); }));
  EXPECT_TRUE(paints.Holding());
  EXPECT_EQ(paints.Repaints(), repaints);
  // The answer comes; the handler shows it and sends the next request; the repaint follows as
  // soon as the handler has returned.
  now_ += 5;
  Answer(3);
  EXPECT_EQ(paints.Repaints(), repaints);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.Holding(); }, 250));
  EXPECT_EQ(paints.Repaints(), repaints + 1);
  EXPECT_TRUE(ScreenShowsEveryLabel());
}

TEST_F(PaintPacerTest, APacedViewsLabelTextsWaitForTheHeldRepaint) {
  PaintPacer& paints = host_->Paints();
  QtView view;
  for (int i = 0; i < static_cast<int>(labels_.size()); ++i) view.Add(i, labels_[i]);
  view.PaceWith(&paints);
  auto answer = [&](int n) {
    for (int i = 0; i < static_cast<int>(labels_.size()); ++i) view.SetText(i, std::to_string(n));
    host_->PumpPaint();
  };

  // Nothing held: the text goes to the label and is painted at once.
  answer(1);
  EXPECT_EQ(labels_[0]->text(), QStringLiteral("1"));
  EXPECT_TRUE(ScreenShowsEveryLabel());

  // The next change reaches the labels and asks for the repaint that the frame holds back; from
  // then on the texts wait, and the view answers with them all the same.
  for (int n = 2; n <= 50; ++n) answer(n);
  ASSERT_TRUE(paints.Holding());
  EXPECT_EQ(labels_[0]->text(), QStringLiteral("2"));
  EXPECT_EQ(view.Text(0), "50");
  EXPECT_EQ(view.Text(3), "50");

  // The frame's repaint shows the last texts, on the labels and on the screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.Holding(); }));
  for (CStaticEx* label : labels_) EXPECT_EQ(label->text(), QStringLiteral("50"));
  EXPECT_TRUE(ScreenShowsEveryLabel());

  // A blocking wait shows what waits, too.
  answer(51);
  answer(52);
  ASSERT_TRUE(paints.Holding());
  host_->Sleep(0);
  EXPECT_EQ(labels_[1]->text(), QStringLiteral("52"));
  EXPECT_TRUE(ScreenShowsEveryLabel());
}

TEST_F(PaintPacerTest, ABlockingWaitPaintsWhatIsPendingFirst) {
  PaintPacer& paints = host_->Paints();
  Answer(1);
  Answer(2);
  ASSERT_TRUE(paints.Holding());
  // The setting program's waits between exchanges: nothing could paint during them.
  host_->Sleep(0);
  EXPECT_FALSE(paints.Holding());
  EXPECT_TRUE(ScreenShowsEveryLabel());
}

TEST_F(PaintPacerTest, WithoutAFrameEveryPumpPaints) {
  PaintPacer& paints = host_->Paints();
  Answer(1);
  Answer(2);
  ASSERT_TRUE(paints.Holding());
  paints.SetFrameMs(0);
  EXPECT_FALSE(paints.Holding());
  EXPECT_TRUE(ScreenShowsEveryLabel());
  const int repaints = paints.Repaints();
  for (int n = 3; n <= 5; ++n) Answer(n);
  EXPECT_EQ(paints.Repaints(), repaints + 3);
  EXPECT_TRUE(ScreenShowsEveryLabel());
}

}  // namespace
