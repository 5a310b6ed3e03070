#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "../controls/pixel_probe.h"
#include "controls/edit_ex.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/param_search.h"
#include "sim/response_frame.h"
#include "tagscope_rig.h"

namespace {

// The parameter dialog's "適用" button.
constexpr int kApply = 1;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// RGB of the window image at a point.
QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

bool Near(const QColor& c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

// Whether some pixel of `rect` has about the colour (r, g, b).
bool HasColour(const QImage& image, const QRect& rect, int r, int g, int b) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (Near(image.pixelColor(x, y), r, g, b, 30)) return true;
    }
  }
  return false;
}

// The header's notice shows `text`: within the header band, clear of the chart button, its ink
// inside the label (long lines shortened), the whole text as its tooltip.
void ExpectNoticeFits(const TagscopeRig& rig, const std::string& text) {
  QWidget* notice = rig.window->View().Widget(ctl::kReportNotice);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  const QRect button = rig.window->Button(ctl::kChart)->geometry();
  EXPECT_LE(notice->geometry().right(), button.left() - 1);
  EXPECT_GE(notice->geometry().top(), 0);
  EXPECT_LE(notice->geometry().bottom(), 69);  // the header band
  // The orange ink: within the label, and the file name at the end of the path shown.
  const QImage image = notice->grab().toImage();
  const InkArea ink = FindInk(image, [](QRgb p) { return NearColor(p, QColor(247, 147, 30), 60); });
  ASSERT_GT(ink.count, 0);
  EXPECT_GE(ink.box.top(), 1);
  EXPECT_LE(ink.box.bottom(), image.height() - 2);
  EXPECT_LE(ink.box.right(), image.width() - 1);
  QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), notice->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(notice, &help);
  EXPECT_EQ(QToolTip::text().toStdString(), text);
}

TEST(MainWindow, LooksAfterStartUpWithAnOpenPort) {
  TagscopeRig rig;
  EXPECT_TRUE(rig.boxes.boxes.empty());
  EXPECT_EQ(rig.window->size(), QSize(953, 693));
  EXPECT_TRUE(rig.window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(rig.window->windowTitle(), QString("MONITORING Version 1.27"));
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
  EXPECT_TRUE(rig.Enabled(ctl::kSettings));
  EXPECT_TRUE(rig.Enabled(ctl::kExit));
  EXPECT_FALSE(rig.Enabled(ctl::kStop));
  EXPECT_FALSE(rig.Enabled(ctl::kSave));
  EXPECT_EQ(rig.Text(ctl::kElapsed), "00:00:00.000");
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "0");
  EXPECT_EQ(rig.Text(ctl::kVersion), "Version 1.27");
  EXPECT_EQ(rig.Text(ctl::kCountBox), "4");
  EXPECT_FALSE(rig.window->Label(ctl::kEndlessLabel)->isVisible());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rig.Text(ctl::kTime[k]), "");
    EXPECT_EQ(rig.Text(ctl::kCounts[k]), "");
  }
  EXPECT_EQ(rig.window->Button(ctl::kStart)->size(), QSize(202, 68));
  EXPECT_EQ(rig.window->Button(ctl::kSave)->size(), QSize(206, 58));
  EXPECT_EQ(rig.window->Button(ctl::kExit)->size(), QSize(50, 51));
  EXPECT_EQ(rig.window->Button(ctl::kExit)->pos(), QPoint(882, 13));

  const QImage image = rig.window->grab().toImage();
  EXPECT_TRUE(Near(PixelAt(image, 300, 30), 11, 12, 12, 6));      // header bar
  EXPECT_TRUE(Near(PixelAt(image, 660, 140), 55, 58, 58, 6));     // body
  EXPECT_TRUE(Near(PixelAt(image, 175, 100), 183, 184, 184, 8));  // count frame
  EXPECT_TRUE(Near(PixelAt(image, 180, 96), 31, 33, 33, 6));      // count box fill
  EXPECT_TRUE(Near(PixelAt(image, 200, 215), 126, 126, 126, 4));  // neutral current-value cell
  EXPECT_TRUE(Near(PixelAt(image, 164, 215), 0, 0, 0, 4));        // its black frame
  EXPECT_TRUE(HasColour(image, QRect(200, 95, 190, 44), 247, 147, 30));  // the orange count
  rig.Shot("tagscope_main_idle.png");
}

// Every label of the window: its rectangle, colours, frame and font height.
TEST(MainWindow, LabelsHaveTheirRectanglesColoursAndFonts) {
  TagscopeRig rig;
  constexpr int kClear = -1;
  struct Label {
    int id;
    QRect rect;
    int background;  // kClear: transparent
    bool frame;
    int font;
  };
  std::vector<Label> labels = {
      {ctl::kDeviceId, {505, 98, 64, 34}, 0x3A3A37, false, 26},
      {ctl::kUid, {682, 98, 247, 32}, 0x3A3A37, false, 26},
      {ctl::kElapsed, {694, 313, 198, 32}, kClear, false, 32},
      {ctl::kRxInput, {360, 430, 100, 40}, kClear, false, 24},
  };
  const int timeRows[3] = {201, 264, 327};
  const int rssiRows[3] = {493, 556, 619};
  const int rssiStatRows[3] = {498, 561, 624};
  const int countRows[3] = {502, 565, 628};
  for (int k = 0; k < 3; ++k) {
    labels.push_back({ctl::kTime[k], {164, timeRows[k], 149, 45}, 0x7E7E7E, true, 32});
    labels.push_back({ctl::kTimeAverage[k], {332, timeRows[k], 95, 45}, kClear, false, 32});
    labels.push_back({ctl::kTimeDeviation[k], {436, timeRows[k], 95, 45}, kClear, false, 32});
    labels.push_back({ctl::kTimeDeviation3[k], {535, timeRows[k], 95, 45}, kClear, false, 32});
    labels.push_back({ctl::kRssi[k], {164, rssiRows[k], 58, 45}, 0x7E7E7E, true, 32});
    labels.push_back({ctl::kRssiAverage[k], {250, rssiStatRows[k], 72, 42}, kClear, false, 32});
    labels.push_back({ctl::kRssiDeviation[k], {347, rssiStatRows[k], 72, 42}, kClear, false, 32});
    labels.push_back({ctl::kCounts[k], {645, countRows[k], 208, 37}, kClear, false, 32});
    labels.push_back({ctl::kRatio[k], {844, countRows[k], 109, 37}, kClear, false, 32});
  }
  for (const Label& l : labels) {
    SCOPED_TRACE(l.id);
    CStaticEx* label = rig.window->Label(l.id);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), l.rect);
    EXPECT_EQ(label->TextColor(), 0xFFFFFFu);
    EXPECT_EQ(label->IsTransparent(), l.background == kClear);
    if (l.background != kClear) {
      EXPECT_EQ(label->BkColor(), static_cast<uint32_t>(l.background));
    }
    EXPECT_EQ(label->HasBorder(), l.frame);
    if (l.frame) {
      EXPECT_EQ(label->BorderColor(), 0x000000u);
    }
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    const int cell = QFontMetrics(label->font()).height();
    EXPECT_LE(cell, l.font);
    EXPECT_GE(cell, l.font - 2);
  }
  for (int id : {1083, ctl::kEndlessLabel}) {
    CStaticEx* label = rig.window->Label(id);
    EXPECT_EQ(label->TextColor(), 0xCACACAu);
    EXPECT_TRUE(label->IsTransparent());
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    const int cell = QFontMetrics(label->font()).height();
    EXPECT_LE(cell, 24);
    EXPECT_GE(cell, 22);
  }
  EXPECT_EQ(rig.window->CountBox()->geometry(), QRect(176, 89, 217, 52));
  EXPECT_EQ(rig.window->CountBox()->TextLimit(), 6);
  EXPECT_EQ(rig.window->CountBox()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_FALSE(rig.window->CountBox()->hasFrame());
}

TEST(MainWindow, StartUpWithAPortThatCannotBeOpened) {
  TagscopeRig rig(TagscopeRig::DefaultSettings(), true);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"COM3がオープンできません"});
  EXPECT_EQ(rig.boxes.boxes[0].caption, "Corvane R/W Monitoring Software");
  EXPECT_FALSE(rig.Enabled(ctl::kStart));
  EXPECT_TRUE(rig.Enabled(ctl::kSettings));
}

TEST(MainWindow, TheTraceSwitchFollowsEveryOpening) {
  TagscopeRig rig(TagscopeRig::DefaultSettings(), false, "[DEBUG]\r\nLOG=1\r\nPATH=/tmp/x\r\n");
  EXPECT_TRUE(rig.sim.traceEnabled);
  EXPECT_EQ(rig.sim.traceFolder, "/tmp/x");
  rig.sim.traceEnabled = false;
  rig.window->onSettingsDialog = [](CSetting& d) { d.reject(); };
  rig.Click(ctl::kSettings);
  EXPECT_TRUE(rig.sim.traceEnabled);
  EXPECT_EQ(rig.sim.openedPorts.size(), 2u);
}

TEST(MainWindow, EndlessModeShowsItsLabel) {
  TagscopeRig rig;
  // The switches are read at initialisation: write debug.ini and start again.
  rig.folder.Write("debug.ini", "[DEBUG]\r\nINFINITE=1\r\n");
  rig.window->Initialize();
  EXPECT_TRUE(rig.window->Label(ctl::kEndlessLabel)->isVisible());
  EXPECT_EQ(rig.Text(ctl::kEndlessLabel), "永久モード");
  EXPECT_EQ(rig.window->Debug().csvAutoSave, rig.folder.Path());
  // Both header labels sit in the header band, the permanent-mode one right of the version.
  const QRect version = rig.window->Label(ctl::kVersion)->geometry();
  const QRect endless = rig.window->Label(ctl::kEndlessLabel)->geometry();
  EXPECT_LE(version.bottom(), 69);
  EXPECT_LE(endless.bottom(), 69);
  EXPECT_GE(endless.left(), version.left());
  rig.Shot("tagscope_main_endless.png");
}

TEST(MainWindow, TheWorkingFolderIsTheCurrentDirectory) {
  // debug.ini, the settings folder and the automatic report folder follow the current directory
  // the program is started from.
  CapturedBoxes boxes;
  WorkFolder folder;
  folder.Write("debug.ini", "[DEBUG]\r\nINFINITE=1\r\n");
  folder.Write("INI/TAGSCOPE.ini", "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nID=9\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  VirtualLoop loop;
  DeviceModel device;
  SimLink sim(loop, device);
  CvelkorDlg::Options o;
  o.link = std::make_unique<ImmediateSimLink>(loop, sim);
  o.services.listPorts = [] { return std::vector<std::string>{"COM3"}; };
  o.services.adapterPort = [](const std::vector<std::string>&) { return std::string(); };
  CvelkorDlg window(std::move(o));
  window.Initialize();
  std::filesystem::current_path(before);
  const std::string here = std::filesystem::canonical(folder.Path()).string();
  EXPECT_EQ(window.SettingsFolder(), (std::filesystem::path(here) / "INI").string());
  EXPECT_EQ(window.Debug().infinite, 1);
  EXPECT_EQ(window.Debug().csvAutoSave, here);
  EXPECT_EQ(window.Settings().id, 9);
  EXPECT_EQ(window.View().Text(ctl::kDeviceId), "9");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(MainWindow, AShortRunFillsThePanels) {
  TagscopeRig rig;
  // The second inventory finds no tag.
  int inventories = 0;
  rig.device.replyOverride = [&](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
    std::optional<std::string> none;
    if (cmd == 0x20 && ++inventories == 2)
      return std::optional<std::string>(EncodeResponse(id, cmd, 0x80, {0x00}));
    return none;
  };
  rig.Click(ctl::kStart);
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kRunning);
  EXPECT_FALSE(rig.Enabled(ctl::kCountBox));  // read-only while running
  EXPECT_TRUE(rig.window->CountBox()->isReadOnly());
  EXPECT_FALSE(rig.Enabled(ctl::kSettings));
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));

  EXPECT_EQ(rig.Text(ctl::kCounts[0]), "3/4");
  EXPECT_EQ(rig.Text(ctl::kRatio[0]), "75％");
  EXPECT_EQ(rig.Text(ctl::kCounts[1]), "3/4");
  EXPECT_EQ(rig.Text(ctl::kRxInput), "RX1");
  EXPECT_EQ(rig.Text(ctl::kUid).size(), 16u);
  EXPECT_FALSE(rig.Text(ctl::kTimeAverage[0]).empty());
  EXPECT_EQ(rig.window->Label(ctl::kTime[2])->BkColor(), 0x40D340u);
  EXPECT_EQ(rig.Image(ctl::kStart), 170);  // "完了"
  EXPECT_TRUE(rig.Enabled(ctl::kSave));
  EXPECT_TRUE(rig.Enabled(ctl::kExit));
  EXPECT_FALSE(rig.Enabled(ctl::kSettings));
  EXPECT_FALSE(rig.Enabled(ctl::kStop));
  EXPECT_TRUE(rig.boxes.boxes.empty());

  // "3/4" without a frame: the 3 and the slash white, the 4 orange.
  const QRect counts(645, 502, 208, 37);
  const QRect left(645, 502, 104, 37), right(749, 502, 104, 37);
  // The window repaints on its own frame: wait for the count to be painted.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return HasColour(rig.window->grab().toImage(), right, 247, 147, 30); }, 5000));
  const QImage image = rig.window->grab().toImage();
  EXPECT_TRUE(HasColour(image, left, 255, 255, 255));
  EXPECT_FALSE(HasColour(image, left, 247, 147, 30));
  EXPECT_TRUE(HasColour(image, right, 247, 147, 30));
  (void)counts;
  rig.Shot("tagscope_main_after_run.png");

  // "完了" resets to idle: the panels empty, the device ID and version kept.
  rig.Click(ctl::kStart);
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kIdle);
  EXPECT_EQ(rig.Text(ctl::kCounts[0]), "");
  EXPECT_EQ(rig.Text(ctl::kElapsed), "00:00:00.000");
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "0");
  EXPECT_EQ(rig.Text(ctl::kVersion), "Version 1.27");
  EXPECT_EQ(rig.window->Label(ctl::kTime[2])->BkColor(), 0x7E7E7Eu);
}

TEST(MainWindow, StopPausesResumeGoesOnAndResetReturnsToIdle) {
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=100000\r\n"
      "[COMMON]\r\nNEXT_WAIT=20\r\n");
  rig.Click(ctl::kStart);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.Text(ctl::kCounts[0]).empty(); }, 5000));
  rig.Click(ctl::kStop);
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kStopRequested);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
  EXPECT_EQ(rig.Image(ctl::kStart), 157);  // "再開"
  EXPECT_EQ(rig.Image(ctl::kStop), 159);   // "リセット"
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
  EXPECT_TRUE(rig.Enabled(ctl::kStop));
  EXPECT_TRUE(rig.Enabled(ctl::kSave));
  EXPECT_TRUE(rig.Enabled(ctl::kExit));
  EXPECT_FALSE(rig.Enabled(ctl::kSettings));
  EXPECT_FALSE(rig.Enabled(ctl::kCountBox));
  // Nothing is sent while paused: no answer is awaited and no wait for the next command runs.
  const std::string pausedCounts = rig.Text(ctl::kCounts[0]);
  EXPECT_FALSE(rig.window->Host().TimerRunning(kResponseTimer));
  EXPECT_FALSE(rig.window->Host().TimerRunning(kWaitTimer));
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.Text(ctl::kCounts[0]), pausedCounts);
  rig.Shot("tagscope_main_paused.png");

  rig.Click(ctl::kStart);  // "再開"
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kRunning);
  EXPECT_EQ(rig.Image(ctl::kStart), 154);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Text(ctl::kCounts[0]) != pausedCounts; }, 5000));
  rig.Click(ctl::kStop);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
  rig.Click(ctl::kStop);  // "リセット"
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kIdle);
  EXPECT_EQ(rig.Text(ctl::kCounts[0]), "");
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
  EXPECT_TRUE(rig.Enabled(ctl::kSettings));
  EXPECT_TRUE(rig.Enabled(ctl::kCountBox));
  EXPECT_FALSE(rig.Enabled(ctl::kSave));
}

// The looks of every request of SetRunState, each from the idle window after start-up. The
// entries the request leaves unchanged are first set to the opposite of what the request would
// give, so that "unchanged" shows.
TEST(MainWindow, EveryRunStateRequestHasItsLooks) {
  struct Looks {
    RunRequest request;
    bool editable, settings, exit, start, stop, save;
    int startImage, stopImage;
    bool elapsedTimer;
    RunStateValue stored;
  } cases[] = {
      {RunRequest::kIdle, true, true, true, false, false, false, 154, 163, false,
       RunStateValue::kIdle},
      {RunRequest::kStartFresh, false, false, false, false, true, false, 154, 163, true,
       RunStateValue::kRunning},
      {RunRequest::kResume, false, false, false, false, true, false, 154, 163, true,
       RunStateValue::kRunning},
      {RunRequest::kStopRequested, false, false, false, false, false, true, 154, 163, true,
       RunStateValue::kStopRequested},
      {RunRequest::kPaused, false, false, true, true, true, true, 157, 159, false,
       RunStateValue::kPaused},
      {RunRequest::kFinished, false, false, true, true, false, false, 170, 163, false,
       RunStateValue::kFinished},
      {RunRequest::kReset, true, true, true, false, false, false, 154, 163, false,
       RunStateValue::kIdle},
  };
  for (const Looks& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.request));
    TagscopeRig rig;
    QtView& view = rig.window->View();
    if (c.request == RunRequest::kIdle || c.request == RunRequest::kReset) {
      view.SetEnabled(ctl::kStart, false);  // the idle looks keep "実行" as it is
    }
    if (c.request == RunRequest::kStopRequested) {
      rig.window->Host().StartTimer(kElapsedTimer, kElapsedPeriodMs);
      view.SetEnabled(ctl::kExit, false);
      view.SetEnabled(ctl::kSave, true);
    }
    rig.window->SetRunState(c.request);
    EXPECT_EQ(rig.Enabled(ctl::kCountBox), c.editable);
    EXPECT_EQ(rig.window->CountBox()->isReadOnly(), !c.editable);
    EXPECT_EQ(rig.Enabled(ctl::kSettings), c.settings);
    EXPECT_EQ(rig.Enabled(ctl::kExit), c.exit);
    EXPECT_EQ(rig.Enabled(ctl::kStart), c.start);
    EXPECT_EQ(rig.Enabled(ctl::kStop), c.stop);
    EXPECT_EQ(rig.Enabled(ctl::kSave), c.save);  // finished: no cycle record stored
    EXPECT_EQ(rig.Image(ctl::kStart), c.startImage);
    EXPECT_EQ(rig.Image(ctl::kStop), c.stopImage);
    EXPECT_EQ(rig.window->Host().TimerRunning(kElapsedTimer), c.elapsedTimer);
    EXPECT_EQ(rig.window->RunState(), c.stored);
  }
}

// A finished one-cycle run, for the closing question.
void FinishOneCycle(TagscopeRig& rig) {
  rig.window->CountBox()->setText("1");
  rig.Click(ctl::kStart);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
}

TEST(MainWindow, ClosingAFinishedRunAsksWhetherToSave) {
  {
    TagscopeRig rig;
    FinishOneCycle(rig);
    rig.boxes.answers = {MsgResult::kCancel};
    rig.Click(ctl::kExit);
    ASSERT_EQ(rig.boxes.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes.boxes[0].text, "閉じる前に、モニタリングデータを保存しますか？");
    EXPECT_EQ(rig.boxes.boxes[0].buttons, MsgButtons::kYesNoCancel);
    EXPECT_TRUE(rig.window->isVisible());
  }
  {
    TagscopeRig rig;
    FinishOneCycle(rig);
    rig.boxes.answers = {MsgResult::kNo};
    rig.Click(ctl::kExit);
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_EQ(rig.window->result(), QDialog::Rejected);
    EXPECT_TRUE(rig.boxes.fileRequests.empty());
  }
  {
    TagscopeRig rig;
    FinishOneCycle(rig);
    const std::string report = rig.folder.File("report.csv");
    rig.boxes.answers = {MsgResult::kYes};
    rig.boxes.paths = {report};
    rig.Click(ctl::kExit);
    EXPECT_FALSE(rig.window->isVisible());
    ASSERT_EQ(rig.boxes.fileRequests.size(), 1u);
    EXPECT_TRUE(rig.boxes.fileRequests[0].first);
    EXPECT_EQ(rig.boxes.fileRequests[0].second.defaultExt, "csv");
    EXPECT_EQ(rig.boxes.fileRequests[0].second.filter,
              "CSV ファイル(*.csv)|*.csv|HTML (*.html)|*.html|");
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"[REPORT_EACH]\""), std::string::npos);
    EXPECT_NE(text.str().find("\"COUNT\",\"1\""), std::string::npos);
  }
}

TEST(MainWindow, ClosingWhileIdleAsksNothingAndEnterDoesNothing) {
  {
    TagscopeRig rig;
    QTest::keyClick(rig.window->CountBox(), Qt::Key_Return);
    QTest::keyClick(rig.window.get(), Qt::Key_Enter);
    EXPECT_TRUE(rig.window->isVisible());
    rig.Click(ctl::kExit);
    EXPECT_TRUE(rig.boxes.boxes.empty());
    EXPECT_FALSE(rig.window->isVisible());
  }
  {
    TagscopeRig rig;
    FinishOneCycle(rig);
    QTest::keyClick(rig.window->CountBox(), Qt::Key_Return);
    EXPECT_TRUE(rig.boxes.boxes.empty());
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_EQ(rig.window->RunState(), RunStateValue::kFinished);
  }
}

// A run that goes is not lost to Esc or the close box ("終了" is disabled then): the question is
// asked, and the run sends nothing while it is shown. Cancel, or Yes with the save dialog
// cancelled, keeps the window and the run goes on; Yes with a report, or No, closes it.
TEST(MainWindow, ClosingDuringARunAsksAndHoldsTheRun) {
  enum class Close { kEscape, kCloseBox };
  struct Case {
    const char* name;
    Close how;
    MsgResult answer;
    bool report;  // a path for the save dialog (Yes only)
    bool closes;
  } cases[] = {
      {"Esc, Cancel", Close::kEscape, MsgResult::kCancel, false, false},
      {"close box, Yes, save cancelled", Close::kCloseBox, MsgResult::kYes, false, false},
      {"Esc, Yes, saved", Close::kEscape, MsgResult::kYes, true, true},
      {"close box, No", Close::kCloseBox, MsgResult::kNo, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagscopeRig rig(
        "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=100000\r\n"
        "[COMMON]\r\nNEXT_WAIT=5\r\n");
    rig.Click(ctl::kStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.window->Sequencer().Store().CyclesDone() >= 2; }, 20000));
    const std::string report = rig.folder.File("running.csv");
    if (c.answer == MsgResult::kYes)
      rig.boxes.paths = {c.report ? std::optional(report) : std::nullopt};
    std::vector<std::string> questions;
    std::size_t sentAtQuestion = 0, sentAfterQuestion = 0;
    QtHost::messageHook() = [&](const std::string& text, const std::string&, MsgButtons buttons,
                                MsgIcon) {
      questions.push_back(text);
      EXPECT_EQ(buttons, MsgButtons::kYesNoCancel);
      // Everything the run would do meanwhile has its chance to happen.
      sentAtQuestion = rig.sim.sentFrames.size();
      QTest::qWait(300);
      sentAfterQuestion = rig.sim.sentFrames.size();
      return c.answer;
    };
    if (c.how == Close::kEscape) {
      QTest::keyClick(rig.window.get(), Qt::Key_Escape);
    } else {
      rig.window->close();
    }
    QtHost::messageHook() = nullptr;
    ASSERT_EQ(questions,
              std::vector<std::string>{"閉じる前に、モニタリングデータを保存しますか？"});
    EXPECT_EQ(sentAfterQuestion, sentAtQuestion);
    EXPECT_EQ(rig.window->isVisible(), !c.closes);
    EXPECT_EQ(rig.boxes.fileRequests.size(), c.answer == MsgResult::kYes ? 1u : 0u);
    if (c.report) {
      EXPECT_NE(ReadFile(report).find("\"[REPORT_EACH]\""), std::string::npos);
    }
    if (!c.closes) {
      // The run goes on from where it was held.
      EXPECT_EQ(rig.window->RunState(), RunStateValue::kRunning);
      const int done = rig.window->Sequencer().Store().CyclesDone();
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return rig.window->Sequencer().Store().CyclesDone() >= done + 2; }, 20000));
      rig.Click(ctl::kStop);
      EXPECT_TRUE(rig.WaitState(RunStateValue::kPaused));
    }
  }
}

TEST(MainWindow, SavingAPausedRunProposesATimeStampedName) {
  TagscopeRig rig;
  FinishOneCycle(rig);
  rig.Click(ctl::kSave);
  ASSERT_EQ(rig.boxes.fileRequests.size(), 1u);
  const std::string name = rig.boxes.fileRequests[0].second.initialPath;
  EXPECT_EQ(name.size(), 18u);
  EXPECT_EQ(name.substr(14), ".csv");
}

TEST(MainWindow, DraggingByTheHeaderBandOnly) {
#ifdef _WIN32
  // Under Wine on a bare virtual display the system move has no window manager to do it.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) {
    GTEST_SKIP() << "moving a window needs a window manager, which Wine's virtual display lacks";
  }
#endif
  TagscopeRig rig;
  const QPoint start = rig.window->pos();
  auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = rig.window->mapToGlobal(QPointF(local));
    QMouseEvent e(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(rig.window.get(), &e);
  };
  send(QEvent::MouseButtonPress, {400, 30}, Qt::LeftButton);
  send(QEvent::MouseMove, {440, 50}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {440, 50}, Qt::NoButton);
  EXPECT_EQ(rig.window->pos(), start + QPoint(40, 20));

  const QPoint moved = rig.window->pos();
  send(QEvent::MouseButtonPress, {400, 75}, Qt::LeftButton);
  send(QEvent::MouseMove, {440, 95}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {440, 95}, Qt::NoButton);
  EXPECT_EQ(rig.window->pos(), moved);
}

TEST(MainWindow, SettingsButtonRefusesAnInvalidTestCount) {
  for (const char* text : {"0", "", "100001"}) {
    TagscopeRig rig;
    bool opened = false;
    rig.window->onSettingsDialog = [&](CSetting& d) {
      opened = true;
      d.reject();
    };
    rig.window->CountBox()->setText(text);
    rig.Click(ctl::kSettings);
    EXPECT_FALSE(opened) << text;
    EXPECT_EQ(rig.boxes.Texts(),
              std::vector<std::string>{"テスト回数を正しく設定してください(1～100000)"});
    EXPECT_TRUE(rig.window->MainLink().IsOpen());
  }
}

// The count box's length limit holds what is typed only: a count from the settings file is shown
// whole, and the start button refuses it instead of running its first six digits.
TEST(MainWindow, ATooLongTestCountFromTheSettingsFileIsShownWholeAndRefused) {
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=1000000\r\n"
      "[COMMON]\r\nNEXT_WAIT=0\r\n");
  EXPECT_TRUE(rig.boxes.boxes.empty());
  EXPECT_EQ(rig.window->CountBox()->text(), QString("1000000"));
  EXPECT_EQ(rig.Text(ctl::kCountBox), "1000000");
  ASSERT_TRUE(rig.Enabled(ctl::kStart));
  const std::size_t sent = rig.sim.sentFrames.size();
  rig.Click(ctl::kStart);
  EXPECT_EQ(rig.boxes.Texts(),
            std::vector<std::string>{"テスト回数を正しく設定してください(1～100000)"});
  EXPECT_EQ(rig.boxes.boxes[0].caption, "Corvane R/W Monitoring Software");
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kIdle);
  EXPECT_EQ(rig.sim.sentFrames.size(), sent);

  // Typing still stops at six digits.
  rig.window->CountBox()->clear();
  QTest::keyClicks(rig.window->CountBox(), "12345678");
  EXPECT_EQ(rig.window->CountBox()->text(), QString("123456"));
}

}  // namespace

// Permanent mode with a report folder that drops out: batch after batch fails to be saved, and
// the run goes on without a box, with a notice in the window until a report succeeds; the
// batches' records wait for that report, and the elapsed time is the time the run ran.
// With RECONNECT in debug.ini a lost port is awaited without a box: the notice names it, and the
// run goes on by itself once the port is back.
TEST(MainWindow, ARunWaitsForItsLostPortAndGoesOn) {
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=6\r\n"
      "[COMMON]\r\nNEXT_WAIT=0\r\n",
      false, "[DEBUG]\r\nRECONNECT=30\r\n");
  ASSERT_EQ(rig.window->Debug().reconnect, 30);
  TestSequencer& seq = rig.window->Sequencer();
  rig.Click(ctl::kStart);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seq.Store().CyclesDone() >= 2; }, 20000));
  rig.portBack = false;
  rig.sim.Close();  // unplugged: the link says so once
  seq.OnResponse(LinkNotification{kPortLostIndex, {}, "Input/output error"});
  EXPECT_TRUE(seq.WaitingForPort());
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kRunning);
  EXPECT_FALSE(rig.window->MainLink().IsOpen());
  // The cycle cut off is taken back, on the window too.
  const std::string done = std::to_string(seq.Store().CyclesDone());
  for (int k = 0; k < kCommandCount; ++k) EXPECT_EQ(rig.Text(ctl::kCounts[k]), done + "/" + done);
  EXPECT_TRUE(rig.window->View().Widget(ctl::kReportNotice)->isVisible());
  EXPECT_EQ(rig.Text(ctl::kReportNotice).rfind("COM3との接続が切れました。\n", 0), 0u)
      << rig.Text(ctl::kReportNotice);
  QTest::qWait(100);  // the labels are painted at the next frame
  ExpectNoticeFits(rig, rig.Text(ctl::kReportNotice));
  rig.Shot("main_window_waiting_for_port.png");

  rig.portBack = true;
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
  EXPECT_TRUE(rig.boxes.boxes.empty());
  EXPECT_FALSE(rig.window->View().Widget(ctl::kReportNotice)->isVisible());
  EXPECT_EQ(seq.Store().Records().size(), 6u);
  EXPECT_EQ(seq.Store().Executions(kInventory), 6);
  ASSERT_EQ(seq.Gaps().size(), 1u);
  EXPECT_EQ(seq.Gaps()[0].returnedPort, "COM3");
}

TEST(MainWindow, PermanentModeRunsOnWhenItsReportsCannotBeWritten) {
  WorkFolder share;
  const std::string autoSave = share.File("reports");
  std::filesystem::create_directories(autoSave);
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=2\r\n"
      "[COMMON]\r\nNEXT_WAIT=0\r\n",
      false, "[DEBUG]\r\nINFINITE=1\r\nCSV_AUTO_SAVE=" + autoSave + "\r\n");
  ASSERT_EQ(rig.window->Debug().csvAutoSave, autoSave);
  std::filesystem::remove_all(autoSave);  // the share is gone once the run has started

  const uint32_t started = rig.window->Host().Now();
  rig.Click(ctl::kStart);
  // Three batches of two cycles, none of them saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->Sequencer().Store().Records().size() >= 6; },
                              20000));
  EXPECT_TRUE(rig.boxes.boxes.empty());
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kRunning);
  auto* notice = rig.window->View().Widget(ctl::kReportNotice);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(rig.Text(ctl::kReportNotice)
                .rfind("レポートファイルを保存できませんでした。\n" + autoSave, 0),
            0u)
      << rig.Text(ctl::kReportNotice);
  // The run's journal could not be made in the missing folder either: told beside, once.
  EXPECT_EQ(rig.window->JournalNotice().rfind(
                "ジャーナルを書き込めません(実行は続けます): " + autoSave, 0),
            0u)
      << rig.window->JournalNotice();
  rig.Shot("tagscope_main_report_notice.png");

  rig.Click(ctl::kStop);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
  const uint32_t ran = rig.window->Host().Now() - started;
  int h = 0, m = 0, s = 0, ms = 0;
  ASSERT_EQ(std::sscanf(rig.Text(ctl::kElapsed).c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms), 4);
  const uint32_t elapsed = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000 + ms);
  EXPECT_LE(elapsed, ran);
  EXPECT_GE(elapsed + 1000, ran);  // the time between the last answer and the check
  EXPECT_TRUE(rig.boxes.boxes.empty());

  // A manual save that fails still says so in a box.
  rig.boxes.paths.push_back(share.File("missing/manual.csv"));
  rig.Click(ctl::kSave);
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].icon, MsgIcon::kError);
  EXPECT_TRUE(notice->isVisible());

  // The share comes back: the next batch's report holds every cycle kept, and the report's notice
  // goes; the journal's stays, as this run has none.
  std::filesystem::create_directories(autoSave);
  const std::size_t kept = rig.window->Sequencer().Store().Records().size();
  rig.Click(ctl::kStart);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Text(ctl::kReportNotice).empty(); }, 20000));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_FALSE(rig.window->JournalNotice().empty());
  std::vector<std::filesystem::path> reports;
  for (const auto& e : std::filesystem::directory_iterator(autoSave)) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  std::ifstream in(reports[0], std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("\r\n\"" + std::to_string(kept) + "\",\""), std::string::npos);
  rig.Click(ctl::kStop);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
  EXPECT_EQ(rig.boxes.boxes.size(), 1u);
}

// The start-up load takes the newest settings file without the dialog's checks: a device ID that
// no request can carry and a protocol outside its list are named when the run is started, and
// nothing is sent.
TEST(MainWindow, AStartUpFileWithAnUnsendableValueDoesNotStart) {
  TagscopeRig rig(
      "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nID=300\r\nPROTOCOL=9\r\n"
      "TEST_COUNT=4\r\n");
  ASSERT_TRUE(rig.Enabled(ctl::kStart));
  rig.sim.sentFrames.clear();
  rig.Click(ctl::kStart);
  EXPECT_EQ(rig.window->RunState(), RunStateValue::kIdle);
  EXPECT_TRUE(rig.sim.sentFrames.empty());
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].text,
            "次の設定値はコマンドで送信できないため、実行できません。\n[BASE] ID=300 (0～255)\n"
            "[BASE] PROTOCOL=9 (0～7)");
  EXPECT_TRUE(rig.Enabled(ctl::kSettings));
}

// The firmware query of the parameter dialog, then "適用": the first click on "実行" starts the
// run, as it does without the query.
TEST(MainWindow, TheFirstStartAfterTheFirmwareQueryAndApplyRuns) {
  for (bool query : {false, true}) {
    TagscopeRig rig;
    ASSERT_TRUE(rig.exposed);
    rig.window->onSettingsDialog = [&](CSetting& d) {
      if (query) {
        QTest::mouseClick(d.Button(param_ids::kFirmwareButton), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return d.Button(param_ids::kFirmwareButton)->isEnabled(); }, 5000));
      }
      QTest::mouseClick(d.Button(kApply), Qt::LeftButton);
    };
    rig.Click(ctl::kSettings);
    ASSERT_TRUE(rig.window->MainLink().IsOpen()) << query;
    rig.Click(ctl::kStart);
    EXPECT_NE(rig.window->RunState(), RunStateValue::kIdle) << query;
    EXPECT_TRUE(rig.WaitState(RunStateValue::kFinished)) << query;
    EXPECT_TRUE(rig.boxes.boxes.empty()) << query;
  }
}

namespace {

// The notice of a failed report with a deep folder path: three lines within the header's free
// room, clear of the chart button; the path shortened in its middle, the whole text a tooltip.
TEST(MainWindow, TheReportNoticeFitsItsRoomWithALongPath) {
  TagscopeRig rig;
  ASSERT_TRUE(rig.exposed);
  const std::string path =
      "/srv/share/production/line-7/station-12/corvane/monitoring/reports/"
      "2026/december/long-run/20261221221043.csv";
  const std::string text = "レポートファイルを保存できませんでした。\n" + path +
                           "\nこの回のデータは次のレポートに含めます。";
  rig.window->View().SetText(ctl::kReportNotice, text);
  rig.window->View().SetVisible(ctl::kReportNotice, true);
  EXPECT_EQ(rig.Text(ctl::kReportNotice), text);  // kept whole
  ExpectNoticeFits(rig, text);
  rig.Shot("tagscope_main_report_notice_long.png");
  // A journal that cannot be written adds its line below.
  const std::string journal = "/srv/share/production/line-7/station-12/20261221221043.journal";
  rig.window->Journal().onTrouble(journal);
  ExpectNoticeFits(rig, text + "\nジャーナルを書き込めません(実行は続けます): " + journal);
  rig.Shot("tagscope_main_report_and_journal_notice.png");
  // The run's part goes; the journal's stays.
  rig.window->View().SetText(ctl::kReportNotice, "");
  rig.window->View().SetVisible(ctl::kReportNotice, false);
  ExpectNoticeFits(rig, "ジャーナルを書き込めません(実行は続けます): " + journal);
}

}  // namespace
