#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/locked_append.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/journal_recovery.h"
#include "tagscope_rig.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

int CycleLines(const std::string& journal) {
  std::istringstream in(ReadAll(journal));
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("{\"type\":\"cycle\"", 0) == 0) ++n;
  }
  return n;
}

// The report's text with the moment of its save left out: the one thing two saves of the same
// run differ in.
std::string WithoutSaveTime(const std::string& text) {
  return QString::fromStdString(text)
      .replace(QRegularExpression(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"), "<saved>")
      .toStdString();
}

std::string Settings(int testCount, int nextWait) {
  return "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=" + std::to_string(testCount) +
         "\r\n[COMMON]\r\nNEXT_WAIT=" + std::to_string(nextWait) + "\r\n";
}

// The run's one journal in the working folder, or an empty text.
std::string TheJournal(const TagscopeRig& rig) {
  const std::vector<std::string> journals = JournalsIn(rig.folder.Path());
  EXPECT_LE(journals.size(), 1u);
  return journals.empty() ? std::string() : journals[0];
}

}  // namespace

// Every cycle is in the journal as it ends; the journal goes once a report holds them all (or the
// user declines to keep them), and stays while cycles may follow the report or none holds them.
TEST(RunJournalWindow, ARunIsJournalledUntilAReportHoldsItsCycles) {
  {
    SCOPED_TRACE("running, then finished and saved");
    TagscopeRig rig(Settings(4, 5));
    rig.Click(ctl::kStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.window->Sequencer().Store().CyclesDone() >= 2; }, 20000));
    const std::string journal = TheJournal(rig);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal, rig.window->Journal().Path());
    const std::string name = std::filesystem::path(journal).filename().string();
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{14}\.journal$)").match(QString::fromStdString(name)).hasMatch())
        << name;
    EXPECT_GE(CycleLines(journal), 2);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
    EXPECT_EQ(CycleLines(journal), 4);
    rig.boxes.paths = {rig.folder.File("report.csv")};
    rig.Click(ctl::kSave);
    EXPECT_TRUE(Exists(rig.folder.File("report.csv")));
    EXPECT_FALSE(Exists(journal));
    EXPECT_TRUE(rig.window->JournalNotice().empty());
  }
  {
    SCOPED_TRACE("saved while paused, resumed, then the window ends");
    TagscopeRig rig(Settings(100000, 5));
    rig.Click(ctl::kStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.window->Sequencer().Store().CyclesDone() >= 2; }, 20000));
    rig.Click(ctl::kStop);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
    const std::string journal = TheJournal(rig);
    rig.boxes.paths = {rig.folder.File("paused.csv")};
    rig.Click(ctl::kSave);
    ASSERT_TRUE(Exists(rig.folder.File("paused.csv")));
    EXPECT_TRUE(Exists(journal));  // the run may go on
    rig.Click(ctl::kStart);
    const int done = rig.window->Sequencer().Store().CyclesDone();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.window->Sequencer().Store().CyclesDone() >= done + 2; }, 20000));
    rig.Click(ctl::kStop);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
    const int cycles = rig.window->Sequencer().Store().CyclesDone();
    rig.window.reset();  // no report holds the cycles after the save
    ASSERT_TRUE(Exists(journal));
    EXPECT_EQ(CycleLines(journal), cycles);
  }
  {
    SCOPED_TRACE("closing: Yes with the save dialog cancelled keeps it, No lets it go");
    TagscopeRig rig(Settings(1, 0));
    rig.Click(ctl::kStart);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
    const std::string journal = TheJournal(rig);
    rig.boxes.answers = {MsgResult::kYes};
    rig.boxes.paths = {std::nullopt};
    rig.Click(ctl::kExit);
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_TRUE(Exists(journal));
    rig.boxes.answers = {MsgResult::kNo};
    rig.Click(ctl::kExit);
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(Exists(journal));
  }
}

// A journal left behind is offered at the next start: No keeps it for the start after, Yes writes
// the report tagscope-report --recover writes of it, CSV and HTML, and lets the journal go.
TEST(RunJournalWindow, AJournalLeftBehindIsOfferedAndRecoveredAsTheConsoleDoes) {
  TagscopeRig rig(Settings(4, 0));
  rig.Click(ctl::kStart);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
  rig.window.reset();  // the window ends without a report: a kill would leave the same
  const std::string journal = TheJournal(rig);
  ASSERT_FALSE(journal.empty());

  WorkFolder console;
  const std::string consoleJournal = console.File("run.journal");
  std::filesystem::copy_file(journal, consoleJournal);
  QProcess cli;
  cli.start(TAGSCOPE_REPORT_PATH,
            {"--lang", "ja", "--recover", QString::fromStdString(consoleJournal),
             QString::fromStdString(console.File("run.csv"))});
  ASSERT_TRUE(cli.waitForFinished(60000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

  rig.boxes.boxes.clear();
  rig.boxes.answers = {MsgResult::kNo};
  rig.MakeWindow();
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  const CapturedBoxes::Box& question = rig.boxes.boxes[0];
  EXPECT_EQ(question.buttons, MsgButtons::kYesNo);
  EXPECT_TRUE(QRegularExpression("^前回のモニタリングデータが保存されずに残っています。\n"
                                 R"(開始: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"
                                 "\nサイクル数: 4\n")
                  .match(QString::fromStdString(question.text))
                  .hasMatch())
      << question.text;
  EXPECT_NE(question.text.find("\n" + journal + "\n"), std::string::npos) << question.text;
  EXPECT_TRUE(rig.boxes.fileRequests.empty());
  EXPECT_TRUE(Exists(journal));

  {
    // The question as the user sees it, answered No.
    rig.window.reset();
    const auto answering = QtHost::messageHook();
    QtHost::messageHook() = nullptr;
    bool shot = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      QDir().mkpath(CORVANE_SCREENSHOT_DIR);
      shot = box->grab().save(QString(CORVANE_SCREENSHOT_DIR) + "/tagscope_recovery_question.png");
      box->button(QMessageBox::No)->click();
    });
    poll.start(50);
    rig.MakeWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shot; }, 10000));
    poll.stop();
    QtHost::messageHook() = answering;
    EXPECT_TRUE(Exists(journal));
  }

  rig.window.reset();
  rig.boxes.boxes.clear();
  rig.boxes.answers = {MsgResult::kYes};
  const std::string csv = rig.folder.File("run.csv");
  rig.boxes.paths = {csv};
  rig.MakeWindow();
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  ASSERT_EQ(rig.boxes.fileRequests.size(), 1u);
  EXPECT_TRUE(rig.boxes.fileRequests[0].first);
  EXPECT_EQ(rig.boxes.fileRequests[0].second.initialPath,
            journal.substr(0, journal.size() - 8) + ".csv");
  EXPECT_EQ(rig.boxes.fileRequests[0].second.defaultExt, "csv");
  const std::string report = ReadAll(csv);
  ASSERT_NE(report.find("\"[REPORT_EACH]\""), std::string::npos);
  EXPECT_NE(report.find("\r\n\"4\",\""), std::string::npos);
  EXPECT_EQ(WithoutSaveTime(report), WithoutSaveTime(ReadAll(console.File("run.csv"))));
  const std::string html = ReadAll(rig.folder.File("run.html"));
  ASSERT_FALSE(html.empty());
  EXPECT_EQ(WithoutSaveTime(html), WithoutSaveTime(ReadAll(console.File("run.html"))));
  EXPECT_FALSE(Exists(journal));

  // Nothing is asked at the start after.
  rig.window.reset();
  rig.boxes.boxes.clear();
  rig.MakeWindow();
  EXPECT_TRUE(rig.boxes.boxes.empty());
}

// A journal that cannot be read is named, and left as it is, at every start; a journal whose run
// wrote its own report (kept on purpose) is not offered.
TEST(RunJournalWindow, AnUnreadableJournalIsNamedAndKept) {
  TagscopeRig rig;
  rig.window.reset();
  const std::string broken = rig.folder.File("20260105102030.journal");
  const std::string text = "{\"type\":\"cycle\",\"n\":1}\nnot a journal line\n";
  rig.folder.Write("20260105102030.journal", text);
  rig.folder.Write("20260105102031.journal",
                   "{\"type\":\"run\",\"format\":1,\"test_count\":4,\"settings\":\"\"}\n"
                   "{\"type\":\"end\",\"report\":null}\n");
  for (int start = 0; start < 2; ++start) {
    rig.boxes.boxes.clear();
    rig.MakeWindow();
    ASSERT_EQ(rig.boxes.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes.boxes[0].buttons, MsgButtons::kOk);
    EXPECT_EQ(rig.boxes.boxes[0].text.rfind(
                  "次のジャーナルを読み込めないため、レポートを作成できません。ファイルはそのまま"
                  "残します。\n" +
                      broken + ": ",
                  0),
              0u)
        << rig.boxes.boxes[0].text;
    EXPECT_EQ(ReadAll(broken), text);
    EXPECT_TRUE(Exists(rig.folder.File("20260105102031.journal")));
    rig.window.reset();
  }
}

// A journal that another program still writes (another window, tagscope-cli; here a writer of
// the test's own) is neither offered nor touched; once its writer lets it go, it is offered.
TEST(RunJournalWindow, AJournalInUseIsNeitherOfferedNorRemoved) {
  TagscopeRig rig(Settings(3, 0));
  rig.Click(ctl::kStart);
  ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
  rig.window.reset();
  const std::string journal = TheJournal(rig);
  ASSERT_FALSE(journal.empty());
  const std::string text = ReadAll(journal);
  std::filesystem::remove(journal);
  LockedAppend writer;
  std::string error;
  ASSERT_EQ(writer.Open(journal, LockedAppend::How::kNew, error), AppendResult::kDone) << error;
  ASSERT_TRUE(writer.Append(text, error)) << error;

  rig.boxes.boxes.clear();
  rig.boxes.answers = {MsgResult::kYes};
  rig.boxes.paths = {rig.folder.File("taken.csv")};
  rig.MakeWindow();
  EXPECT_TRUE(rig.boxes.boxes.empty()) << rig.boxes.boxes[0].text;
  EXPECT_TRUE(rig.boxes.fileRequests.empty());
  EXPECT_EQ(ReadAll(journal), text);
  EXPECT_FALSE(Exists(rig.folder.File("taken.csv")));

  writer.Close();
  rig.window.reset();
  rig.boxes.answers = {MsgResult::kNo};
  rig.MakeWindow();
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].buttons, MsgButtons::kYesNo);
  EXPECT_TRUE(Exists(journal));
}

// The window's own HTML page has what its run's journal knows: each NG's wall-clock time and
// cause, the causes per command, the host's round trips. A run without a journal (it could not
// be made) has a page that says these are not known.
TEST(RunJournalWindow, TheWindowsPageShowsItsJournalsDetails) {
  {
    SCOPED_TRACE("journalled");
    TagscopeRig rig(Settings(8, 0));
    rig.device.faults.tagLeavePercent = 30;
    rig.Click(ctl::kStart);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kFinished));
    const MeasurementStore& store = rig.window->Sequencer().Store();
    const std::string page = rig.folder.File("run.html");
    rig.boxes.paths = {page};
    rig.Click(ctl::kSave);
    const std::string html = ReadAll(page);
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("id=\"no-journal\""), std::string::npos);
    const std::string timing = html.substr(html.find("id=\"t-TIMING\""));
    int ngs = 0;
    for (int k = 0; k < kCommandCount; ++k) {
      std::string causes;
      for (const auto& [cause, count] : store.Causes(k)) {
        causes += (causes.empty() ? "" : ", ") + cause + " " + std::to_string(count);
        ngs += count;
      }
      EXPECT_NE(timing.find("<td class=\"causes\">" + causes + "</td>"), std::string::npos)
          << causes;
    }
    ASSERT_GT(ngs, 0);  // the tag did leave
    char average[32];
    std::snprintf(average, sizeof average, "<td>%.3f</td>",
                  store.RoundTrip(kInventory).stats.Average() / 1000.0);
    EXPECT_NE(timing.find(average), std::string::npos) << average;
    // The NG rows carry their cycles' wall-clock starts.
    EXPECT_TRUE(QRegularExpression(R"(\[\d+,\d,"[^"]*","[^"]*","[^"]*","[^"]*","[^"]*",)"
                                   R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d"\])")
                    .match(QString::fromStdString(html))
                    .hasMatch());
  }
  {
    SCOPED_TRACE("no journal");
    WorkFolder share;
    const std::string autoSave = share.File("reports");
    std::filesystem::create_directories(autoSave);
    TagscopeRig rig(Settings(100000, 0), false,
                    "[DEBUG]\r\nINFINITE=1\r\nCSV_AUTO_SAVE=" + autoSave + "\r\n");
    std::filesystem::remove_all(autoSave);  // gone once the window is up: no journal is made
    rig.Click(ctl::kStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.window->Sequencer().Store().CyclesDone() >= 2; }, 20000));
    rig.Click(ctl::kStop);
    ASSERT_TRUE(rig.WaitState(RunStateValue::kPaused));
    ASSERT_FALSE(rig.window->JournalNotice().empty());
    const std::string page = rig.folder.File("run.html");
    rig.boxes.paths = {page};
    rig.Click(ctl::kSave);
    const std::string html = ReadAll(page);
    ASSERT_FALSE(html.empty());
    EXPECT_NE(html.find("id=\"no-journal\""), std::string::npos);
    EXPECT_EQ(html.find("<td class=\"causes\">"), std::string::npos);
  }
}
