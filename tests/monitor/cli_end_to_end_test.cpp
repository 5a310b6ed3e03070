// tagscope-cli against corvane-sim over a pseudo-terminal: real processes, real serial link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/string_table.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/json_text.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_reader.h"
#include "monitor_test_support.h"
#include "resources/string_tables.h"

namespace {

// Every child a test starts, so that the fixture ends those still running whatever way the test
// left (a failed ASSERT returns at once, past the test's own kill).
std::vector<pid_t> children;

// Kills and reaps the children still running. One already reaped is no child any more: waitpid
// says so, and its number is left alone even when the system has given it to another process.
void EndChildren() {
  for (pid_t pid : children) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) continue;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  children.clear();
}

// A child process with its standard output in a file.
pid_t Spawn(const std::vector<std::string>& args, const std::string& folder,
            const std::string& outPath, const std::string& tmpdir = std::string()) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(120);
    if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(121);
  }
  if (pid > 0) children.push_back(pid);
  return pid;
}

// Waits for the child for at most `limit`; kills it when it takes longer.
int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find("\r\n", p);
    if (e == std::string::npos) {
      lines.push_back(text.substr(p) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

class CliEndToEnd : public ::testing::Test {
 protected:
  // Starts corvane-sim with `args` and waits for the port it prints.
  std::string StartSim(std::vector<std::string> args, pid_t& pid, const std::string& outName) {
    args.insert(args.begin(), {CORVANE_SIM_PATH, "--pty"});
    pid = Spawn(args, "", folder.File(outName));
    for (int i = 0; i < 250; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string out = ReadText(folder.File(outName));
      const std::size_t nl = out.find('\n');
      if (out.rfind("/dev/", 0) == 0 && nl != std::string::npos) return out.substr(0, nl);
    }
    return std::string();
  }
  void SetUp() override {
    port = StartSim({}, simPid, "sim.out");
    ASSERT_FALSE(port.empty()) << ReadText(folder.File("sim.out"));
    work = folder.File("work");
    std::filesystem::create_directories(work + "/INI");
    // No wait between commands, so a few cycles take a moment.
    WriteText(work + "/INI/fast.ini", "[BASE]\r\nVERSION=127\r\n[COMMON]\r\nNEXT_WAIT=0\r\n");
  }
  void TearDown() override {
    if (simPid > 0) {
      kill(simPid, SIGTERM);
      Wait(simPid, std::chrono::seconds(10));
    }
    EndChildren();
  }

  pid_t Cli(std::vector<std::string> args, const std::string& tmpdir = std::string()) {
    args.insert(args.begin(), TAGSCOPE_CLI_PATH);
    return Spawn(args, work, folder.File("cli.out"), tmpdir);
  }
  std::string Output() { return ReadText(folder.File("cli.out")); }

  // debug.ini with the frame trace in `traceFolder` (LOG=1) and `more` lines of [DEBUG].
  void TraceTo(const std::string& traceFolder, const std::string& more = std::string()) {
    std::filesystem::create_directories(traceFolder);
    trace = traceFolder + "/rs485.log";
    WriteText(work + "/debug.ini", "[DEBUG]\r\nLOG=1\r\nPATH=" + traceFolder + "\r\n" + more);
  }
  // Waits until the trace shows `cycles` whole cycles after the preparation (five exchanges,
  // then nine per cycle, two lines each); false when the run does not get there.
  bool WaitForCycles(int cycles) {
    const std::size_t lines = 2 * (5 + 9 * cycles);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = ReadText(trace);
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The CSV files of `dir` whose names the default report name gives.
  static std::vector<std::string> DefaultReports(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (std::regex_match(name, std::regex(R"(\d{14}(_\d+)?\.csv)"))) found.push_back(e.path());
    }
    return found;
  }
  // The journals left in `dir`.
  static std::vector<std::string> Journals(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".journal") found.push_back(e.path());
    }
    return found;
  }
  // The finished cycles the one journal of `dir` holds (0 while there is none).
  static int JournalCycles(const std::string& dir) {
    const std::vector<std::string> journals = Journals(dir);
    if (journals.size() != 1) return 0;
    const std::string text = ReadText(journals[0]);
    int cycles = 0;
    for (std::size_t p = text.find("{\"type\":\"cycle\""); p != std::string::npos;
         p = text.find("{\"type\":\"cycle\"", p + 1)) {
      ++cycles;
    }
    return cycles;
  }
  // Waits (up to 60 s) until the journal of `dir` holds `cycles` finished cycles: a cycle's last
  // answer is in the trace a moment before the cycle is journaled.
  static bool WaitForJournalCycles(const std::string& dir, int cycles) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (JournalCycles(dir) >= cycles) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Record lines of a report.
  static int RecordCount(const std::string& path) {
    int n = 0;
    for (const std::string& line : Lines(ReadText(path))) {
      n += std::regex_match(line, std::regex(R"("\d+","[0-9A-F]*",.*)"));
    }
    return n;
  }

  // The report's lines against the layout of the report, for a run of `cycles` with the
  // simulator's defaults and AUX off.
  void CheckReport(const std::string& path, int cycles) {
    const std::vector<std::string> lines = Lines(ReadText(path));
    std::vector<std::string> expected = {
        R"("\[CREATE\]")",
        R"("DATE","\d{4}/\d\d/\d\d \d\d:\d\d:\d\d")",
        R"("MONITOR","1\.27")",
        "",
        R"("\[RS485\]")",
        "\"PORT\",\"" + port + "\"",
        "",
        R"("\[MODULE\]")",
        R"("DEV_ID","0")",
        R"("FIRMWARE","CVRW-1\.05")",
        "",
        R"("\[UART\]")",
        R"("SPEED","115200")",
        R"("DATA","8-BIT")",
        R"("PARITY","NONE")",
        R"("STOP","1-BIT")",
        "",
        R"("\[RF_SETTING\]")",
        R"("RX_INPUT_AUTO","OFF")",
        R"("RX_INPUT_SEL","RX_IN1")",
        R"("PROTOCOL","ISO15693_HIGH_SINGLE_1_OF_4")",
        "",
        R"("\[CMD_COMMON\]")",
        R"("SUB_CARRIER","Single")",
        R"("DATA_RATE","High")",
        R"("OPTION_WRITE","Off")",
        R"("BLOCK_SIZE","8")",
        "",
    };
    for (const char* section : {"WRITE", "READ"}) {
      expected.push_back(std::string(R"("\[CMD_)") + section + R"(\]")");
      for (const char* line : {R"("ENABLE","ON")", R"("CMD","STD_SINGLE")", R"("START","0")",
                               R"("TIMEOUT","5000")", R"("BYTES_PER_CMD","8")"}) {
        expected.push_back(line);
      }
      if (std::string(section) == "READ") expected.push_back(R"("VERIFY","OFF")");
      expected.push_back("");
    }
    for (const std::string& line :
         {std::string(R"("\[CMD_INVENTORY\]")"), std::string(R"("TIMEOUT","200")"), std::string(),
          std::string(R"("\[TEST\]")"), "\"COUNT\",\"" + std::to_string(cycles) + "\"",
          std::string(), std::string(R"("\[REPORT_EACH\]")"),
          std::string(R"("DATA_NO","UID","I_RESULT","I_TIME","I_RSSI","I_RX_INP","W_RESULT",)"
                      R"("W_TIME","W_RSSI","W_RX_INP","R_RESULT","R_TIME","R_RSSI","R_RX_INP")")}) {
      expected.push_back(line);
    }
    const std::string cmd = R"(,"OK","\d+\.\d+","\d+","IN[12]")";
    for (int i = 1; i <= cycles; ++i) {
      expected.push_back("\"" + std::to_string(i) + R"(","[0-9A-F]{16}")" + cmd + cmd + cmd);
    }
    const std::string n = R"("\d+\.\d+")";
    const std::string all = "\"" + std::to_string(cycles) + "\"";
    for (const std::string& line :
         std::vector<std::string>{"",
                                  R"("\[REPORT_TIME\]")",
                                  R"("COMMAND","AVERAGE","SIGMA","3_SIGMA")",
                                  R"("INVENTORY",)" + n + "," + n + "," + n,
                                  R"("WRITE",)" + n + "," + n + "," + n,
                                  R"("READ",)" + n + "," + n + "," + n,
                                  "",
                                  R"("\[REPORT_RSSI\]")",
                                  R"("COMMAND","AVERAGE","SIGMA")",
                                  R"("INVENTORY",)" + n + "," + n,
                                  R"("WRITE",)" + n + "," + n,
                                  R"("READ",)" + n + "," + n,
                                  "",
                                  R"("\[REPORT_RATING\]")",
                                  R"("COMMAND","PASS","EXEC","RATIO")",
                                  R"("INVENTORY",)" + all + "," + all + R"(,"100")",
                                  R"("WRITE",)" + all + "," + all + R"(,"100")",
                                  R"("READ",)" + all + "," + all + R"(,"100")",
                                  "",
                                  R"("\[REPORT_TEST\]")",
                                  R"("ELAPSED_TIME","<\d\d:\d\d:\d\d\.\d{3}>")",
                                  ""}) {
      expected.push_back(line);
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i])))
          << "line " << i + 1 << ": " << lines[i] << "\n  expected " << expected[i];
    }
  }

  TempFolder folder;
  std::string trace;
  pid_t simPid = -1;
  std::string port;
  std::string work;
};

TEST_F(CliEndToEnd, RunWritesTheReportAndPrintsTheSummary) {
  ASSERT_EQ(Wait(Cli({"--port", port, "--count", "5", "--report", "out.csv"})), 0) << Output();
  CheckReport(work + "/out.csv", 5);
  const std::string out = Output();
  for (const char* part : {"[REPORT_TIME]", "[REPORT_RSSI]", "[REPORT_RATING]", "report: out.csv",
                           "INVENTORY  5        5        100"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  // Not a terminal: no progress bar.
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // A run that ended in order leaves no journal.
  EXPECT_TRUE(Journals(work).empty());
}

// A report's lines without the date and the elapsed time.
std::string WithoutDateAndElapsed(const std::string& report) {
  std::string out;
  for (const std::string& line : Lines(report)) {
    if (line.rfind("\"DATE\"", 0) != 0 && line.rfind("\"ELAPSED_TIME\"", 0) != 0) {
      out += line + "\n";
    }
  }
  return out;
}

// kill -9 mid-run: the journal beside the report holds the cycles done, and tagscope-report
// rebuilds their report; recovered from the journal of a run stopped by a signal, the report is
// the one the stop wrote.
TEST_F(CliEndToEnd, KilledRunIsRecoveredFromItsJournal) {
  TraceTo(work);
  std::filesystem::create_directories(work + "/out");
  const pid_t cli = Cli({"--port", port, "--count", "100000", "--report", "out/k.csv"});
  ASSERT_TRUE(WaitForJournalCycles(work + "/out", 3));
  std::vector<std::string> journals = Journals(work + "/out");
  ASSERT_EQ(journals.size(), 1u);
  // While the run goes on, its journal is refused, and nothing is written beside it.
  const pid_t early =
      Spawn({TAGSCOPE_REPORT_PATH, "--recover", journals[0]}, work, folder.File("early.out"));
  EXPECT_EQ(Wait(early), 5);
  EXPECT_NE(ReadText(folder.File("early.out")).find(journals[0] + " is in use"), std::string::npos)
      << ReadText(folder.File("early.out"));
  EXPECT_EQ(Journals(work + "/out"), journals);
  EXPECT_FALSE(std::filesystem::exists(journals[0].substr(0, journals[0].size() - 8) + ".csv"));
  kill(cli, SIGKILL);
  Wait(cli);
  journals = Journals(work + "/out");
  ASSERT_EQ(journals.size(), 1u);
  const int cycles = JournalCycles(work + "/out");
  ASSERT_GE(cycles, 3);
  const pid_t recover =
      Spawn({TAGSCOPE_REPORT_PATH, "--recover", journals[0]}, work, folder.File("rec.out"));
  ASSERT_EQ(Wait(recover), 0) << ReadText(folder.File("rec.out"));
  const std::string csv = journals[0].substr(0, journals[0].size() - 8) + ".csv";
  EXPECT_EQ(RecordCount(csv), cycles);
  const std::string exec = "\"" + std::to_string(cycles) + "\"";
  EXPECT_NE(ReadText(csv).find("\"INVENTORY\"," + exec + "," + exec + ",\"100\""),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(csv.substr(0, csv.size() - 4) + ".html"));
  std::filesystem::remove(journals[0]);

  std::filesystem::remove(trace);
  const pid_t stopped =
      Cli({"--port", port, "--count", "100000", "--report", "out/s.csv", "--keep-journal"});
  ASSERT_TRUE(WaitForCycles(2));
  kill(stopped, SIGTERM);
  ASSERT_EQ(Wait(stopped), 7) << Output();
  journals = Journals(work + "/out");
  ASSERT_EQ(journals.size(), 1u);
  EXPECT_NE(Output().find("journal: out/" + std::filesystem::path(journals[0]).filename().string() +
                          "\n"),
            std::string::npos)
      << Output();
  const std::vector<std::string> args = {TAGSCOPE_REPORT_PATH, "--recover", journals[0],
                                         work + "/r.csv"};
  ASSERT_EQ(Wait(Spawn(args, work, folder.File("rec.out"))), 0) << ReadText(folder.File("rec.out"));
  EXPECT_EQ(WithoutDateAndElapsed(ReadText(work + "/r.csv")),
            WithoutDateAndElapsed(ReadText(work + "/out/s.csv")));
}

// No tag in the field: every cycle fails, and the third in a row stops the run with its report;
// the summary counts the causes, the JUnit file holds the verdicts.
TEST_F(CliEndToEnd, StopAfterFailuresCausesAndJunit) {
  pid_t emptyPid = -1;
  const std::string empty = StartSim({"--tags", "0"}, emptyPid, "e.out");
  ASSERT_FALSE(empty.empty());
  const int status =
      Wait(Cli({"--port", empty, "--count", "100000", "--report", "f.csv", "--stop-after-failures",
                "3", "--min-pass", "50", "--summary-json", "s.json", "--junit", "j.xml"}));
  kill(emptyPid, SIGTERM);
  Wait(emptyPid, std::chrono::seconds(10));
  EXPECT_EQ(status, 8) << Output();
  EXPECT_EQ(RecordCount(work + "/f.csv"), 3);
  EXPECT_NE(Output().find("stopped by --stop-after-failures after 3 cycles\n"), std::string::npos)
      << Output();
  const std::optional<JsonValue> json = ParseJson(ReadText(work + "/s.json"));
  ASSERT_TRUE(json) << ReadText(work + "/s.json");
  EXPECT_TRUE(json->Find("stopped_by_failures")->boolean);
  const JsonValue& commands = *json->Find("commands");
  EXPECT_EQ(commands.Find("INVENTORY")->Find("causes")->Find("no-tag")->number, 3);
  EXPECT_EQ(commands.Find("WRITE")->Find("causes")->Find("not-sent")->number, 3);
  EXPECT_EQ(commands.Find("READ")->Find("verdict")->text, "fail");
  EXPECT_TRUE(commands.Find("READ")->Find("time")->Find("p95")->IsNull());
  const JsonValue& details = *json->Find("cycle_details");
  ASSERT_EQ(details.items.size(), 3u);
  EXPECT_EQ(details.items[2].Find("I")->Find("cause")->text, "no-tag");
  EXPECT_TRUE(
      std::regex_match(details.items[0].Find("start")->text,
                       std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")));
  const std::string xml = ReadText(work + "/j.xml");
  EXPECT_NE(xml.find("<testsuites name=\"tagscope-cli\" tests=\"3\" failures=\"3\" errors=\"0\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<property name=\"cause:no-tag\" value=\"3\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<failure message=\"pass ratio 0/3 below 50%\""), std::string::npos) << xml;
  EXPECT_TRUE(Journals(work).empty());
}

// --html: the HTML report of the same run and moment: the tables of the page its CSV gives (the
// charts carry the run's numbers at full precision, which the CSV holds rounded).
TEST_F(CliEndToEnd, HtmlReportBesideTheCsv) {
  // A limit the write cannot meet: the page's verdict fails it, as the exit status does.
  ASSERT_EQ(Wait(Cli({"--port", port, "--count", "4", "--report", "out.csv", "--html", "out.html",
                      "--max-time", "WRITE=0.1", "--quiet"})),
            6)
      << Output();
  EXPECT_NE(Output().find("html report: out.html"), std::string::npos) << Output();
  ReportFile csv;
  std::string error;
  ASSERT_TRUE(csv.Read(work + "/out.csv", error)) << error;
  SetStringTable(MonitorStringTable());  // the program's headings
  HtmlReportOptions limits;
  limits.limits.maxTimeMs[kWrite] = 0.1;
  // The run's page is the CSV's from its summary up to what the journal adds (its verdict names
  // the store's times, the CSV's page their rounded texts).
  auto tables = [](const std::string& html) {
    const std::size_t from = html.find("<section id=\"summary\"");
    return html.substr(from, html.find("<section id=\"timing\"") - from);
  };
  const std::string page = ReadText(work + "/out.html");
  EXPECT_EQ(tables(page), tables(HtmlReportText(csv.Model(), limits)));
  EXPECT_NE(page.find("data-points=\"4\""), std::string::npos);
  EXPECT_NE(page.find("<tr data-command=\"WRITE\" data-verdict=\"fail\">"), std::string::npos);
  // The limit missed, in the page's language (the program's default, Japanese).
  const std::string missedTime = LoadText(420).substr(0, LoadText(420).find('%'));
  EXPECT_NE(page.find("<td class=\"missed\">" + missedTime), std::string::npos);
  EXPECT_NE(page.find("<tr data-command=\"READ\" data-verdict=\"pass\">"), std::string::npos);
  // The journal's round trips are on the run's page, and only there.
  EXPECT_EQ(page.find("id=\"no-journal\""), std::string::npos);
  EXPECT_NE(page.find("<td class=\"causes\">"), std::string::npos);

  // tagscope-report takes the same limits for a report of the CSV; a limit it cannot read is a
  // usage error.
  const std::string log = folder.File("report.out");
  EXPECT_EQ(Wait(Spawn({TAGSCOPE_REPORT_PATH, "--min-rssi", "read=255", work + "/out.csv",
                        work + "/again.html"},
                       work, log)),
            0)
      << ReadText(log);
  const std::string again = ReadText(work + "/again.html");
  EXPECT_NE(again.find("<tr data-command=\"READ\" data-verdict=\"fail\">"), std::string::npos);
  EXPECT_NE(again.find("<td class=\"missed\">RSSI "), std::string::npos);
  EXPECT_NE(again.find("id=\"no-journal\""), std::string::npos);
  EXPECT_EQ(Wait(Spawn({TAGSCOPE_REPORT_PATH, "--min-pass", "120", work + "/out.csv"}, work, log)),
            2);
  EXPECT_NE(ReadText(log).find("--min-pass needs a percentage"), std::string::npos)
      << ReadText(log);
}

TEST_F(CliEndToEnd, DefaultReportNameInTheWorkingFolder) {
  ASSERT_EQ(Wait(Cli({"--port", port, "--count", "1", "--quiet"})), 0) << Output();
  int reports = 0;
  for (const auto& e : std::filesystem::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    if (std::regex_match(name, std::regex(R"(\d{14}\.csv)"))) {
      ++reports;
      CheckReport(e.path().string(), 1);
    }
  }
  EXPECT_EQ(reports, 1);
}

// A report of the same second (the endless mode's last automatic report) is kept: the run's own
// report takes the next free numbered name.
TEST_F(CliEndToEnd, DefaultReportNameKeepsAReportOfTheSameSecond) {
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (std::time_t t = now - 2; t < now + 120; ++t) {
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%d%H%M%S.csv", std::localtime(&t));
    taken.push_back(work + "/" + name);
    WriteText(taken.back(), "earlier");
  }
  ASSERT_EQ(Wait(Cli({"--port", port, "--count", "1", "--quiet"})), 0) << Output();
  for (const std::string& path : taken) EXPECT_EQ(ReadText(path), "earlier") << path;
  int reports = 0;
  for (const auto& e : std::filesystem::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    if (std::regex_match(name, std::regex(R"(\d{14}_2\.csv)"))) {
      ++reports;
      CheckReport(e.path().string(), 1);
      EXPECT_NE(Output().find("report: " + e.path().string()), std::string::npos) << Output();
    }
  }
  EXPECT_EQ(reports, 1);
}

// Ctrl-C, SIGTERM and SIGHUP are the stop button: the run pauses at the next inventory, the
// report holds the cycles done, and the status is one that no killed process can have.
TEST_F(CliEndToEnd, StopSignalsWriteTheReportAndExitInterrupted) {
  TraceTo(work);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(trace);
    std::filesystem::remove(work + "/stop.csv");
    const pid_t cli = Cli({"--port", port, "--count", "100000", "--report", "stop.csv"});
    ASSERT_TRUE(WaitForCycles(2));
    kill(cli, sig);
    ASSERT_EQ(Wait(cli), 7) << Output();
    const std::string report = ReadText(work + "/stop.csv");
    EXPECT_NE(report.find("\"COUNT\",\"100000\""), std::string::npos);
    EXPECT_NE(report.find("\"[REPORT_TEST]\""), std::string::npos);
    EXPECT_GE(RecordCount(work + "/stop.csv"), 2);
    EXPECT_NE(Output().find("report: stop.csv"), std::string::npos);
    EXPECT_NE(Output().find("stopping after this cycle…\n"), std::string::npos) << Output();
    EXPECT_TRUE(std::regex_search(
        Output(), std::regex(R"(\nreport: stop\.csv\ninterrupted: stopped by a signal after \d+ )"
                             R"(cycles?\n$)")))
        << Output();
  }
}

// With long waits between commands the cycle goes on for seconds after the signal: the run says
// at once that it stops, long before it has.
TEST_F(CliEndToEnd, TheFirstStopSignalIsAnsweredAtOnce) {
  TraceTo(work);
  WriteText(work + "/INI/fast.ini", "[BASE]\r\nVERSION=127\r\n[COMMON]\r\nNEXT_WAIT=2000\r\n");
  const pid_t cli = Cli({"--port", port, "--count", "100000", "--report", "slow.csv"});
  // The preparation and the first inventory with its two queries are done: three waits of two
  // seconds remain before the next inventory, where the run pauses.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (std::string text = ReadText(trace);
       std::count(text.begin(), text.end(), '\n') < 2 * (5 + 3) &&
       std::chrono::steady_clock::now() < end;
       text = ReadText(trace)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(cli, SIGINT);
  bool told = false;
  int status = 0;
  bool running = true;
  while (running && !told) {
    told = Output().find("stopping after this cycle…") != std::string::npos;
    running = waitpid(cli, &status, WNOHANG) == 0;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(told) << Output();
  ASSERT_TRUE(running) << "the run ended before it said it would stop: " << Output();
  ASSERT_EQ(Wait(cli), 7) << Output();
  EXPECT_EQ(RecordCount(work + "/slow.csv"), 1) << Output();
  EXPECT_NE(Output().find("interrupted: stopped by a signal after 1 cycle\n"), std::string::npos)
      << Output();
}

// The device vanishes mid-run (the simulator killed, as an adapter unplugged): the run ends at
// once as a communication failure that names the port as lost, and the cycles done are reported.
TEST_F(CliEndToEnd, VanishedPortEndsTheRunAsACommunicationFailureWithItsReport) {
  TraceTo(work);
  const pid_t cli = Cli({"--port", port, "--count", "100000", "--report", "lost.csv"});
  ASSERT_TRUE(WaitForCycles(2));
  kill(simPid, SIGKILL);
  Wait(simPid, std::chrono::seconds(10));
  simPid = -1;
  ASSERT_EQ(Wait(cli), 4) << Output();
  EXPECT_NE(Output().find(port + "との接続が切れました"), std::string::npos) << Output();
  EXPECT_EQ(Output().find("通信に失敗しました"), std::string::npos) << Output();
  EXPECT_GE(RecordCount(work + "/lost.csv"), 2);
  EXPECT_NE(Output().find("report: lost.csv"), std::string::npos) << Output();
  EXPECT_TRUE(std::regex_search(
      Output(),
      std::regex(R"(\ncommunication failure after \d+ cycles?; the report holds them\n$)")))
      << Output();
}

// The adapter is unplugged mid-run and plugged in again on another terminal (the simulator killed
// and started again under the same adapter name, which the port registry carries): with
// --reconnect the run waits for it, opens it, prepares the device again and goes on. The gap is in
// the summary and the journal; the report counts only whole cycles.
TEST_F(CliEndToEnd, ReconnectsToThePortThatCameBackUnderAnotherName) {
  pid_t first = -1, second = -1, cli = -1;
  // A registry of this test's own, so no simulator of anyone else's answers to the name.
  struct Registry {
    explicit Registry(const std::string& dir) { setenv("CORVANE_PORT_DIR", dir.c_str(), 1); }
    ~Registry() { unsetenv("CORVANE_PORT_DIR"); }
  } registry(folder.File("ports"));
  const std::string firstPort = StartSim({"--adapter", "bench-1"}, first, "a.out");
  ASSERT_FALSE(firstPort.empty()) << ReadText(folder.File("a.out"));
  TraceTo(work);
  cli = Cli({"--port", firstPort, "--count", "100000", "--reconnect", "60", "--report", "back.csv",
             "--summary-json", "back.json", "--keep-journal"});
  ASSERT_TRUE(WaitForCycles(2));
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  // Held while the second simulator starts, so that it gets another terminal than the first.
  const int hold = posix_openpt(O_RDWR | O_NOCTTY);
  const std::string secondPort = StartSim({"--adapter", "bench-1"}, second, "b.out");
  ASSERT_FALSE(secondPort.empty()) << ReadText(folder.File("b.out"));

  // Back, and three more cycles after the preparation.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::size_t backAt = 0;
  while (std::chrono::steady_clock::now() < end) {
    const std::string text = ReadText(trace);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (backAt == 0 && Output().find("the port is back as " + secondPort) != std::string::npos) {
      backAt = lines;
    }
    if (backAt != 0 && lines >= backAt + 2 * (5 + 9 * 3)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (hold >= 0) close(hold);
  ASSERT_NE(backAt, 0u) << Output();
  kill(cli, SIGTERM);
  ASSERT_EQ(Wait(cli), 7) << Output();
  EXPECT_NE(Output().find("the port " + firstPort + " was lost"), std::string::npos) << Output();
  EXPECT_EQ(Output().find("との接続が切れました"), std::string::npos) << Output();

  const int cycles = RecordCount(work + "/back.csv");
  EXPECT_GE(cycles, 5);
  const std::string all = "\"" + std::to_string(cycles) + "\"";
  EXPECT_NE(ReadText(work + "/back.csv").find("\"INVENTORY\"," + all + "," + all + ",\"100\""),
            std::string::npos);
  const std::string summary = ReadText(work + "/back.json");
  EXPECT_TRUE(std::regex_search(
      summary,
      std::regex("\"reconnect_seconds\": 60, \"port_gaps\": \\[\n    \\{\"start\": \"[^\"]+\", "
                 "\"end\": \"[^\"]+\", \"seconds\": [0-9.e-]+, \"lost_port\": \"" +
                 firstPort + "\", \"returned_port\": \"" + secondPort +
                 "\", \"reason\": \"[^\"]*\", \"cycles_before\": [0-9]+\\}\n  \\],")))
      << summary;
  const std::vector<std::string> journals = Journals(work);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = ReadText(journals[0]);
  EXPECT_NE(journal.find("{\"type\":\"port-lost\""), std::string::npos);
  EXPECT_NE(journal.find("\"returned_port\":\"" + secondPort + "\""), std::string::npos);
}

// The endless mode: every batch has its report in CSV_AUTO_SAVE, and so has the last one when the
// run is stopped; a last batch without a cycle leaves no file.
TEST_F(CliEndToEnd, EndlessModeLastBatchGoesWhereTheBatchReportsGo) {
  const std::string autoSave = work + "/auto";
  std::filesystem::create_directories(autoSave);
  TraceTo(work, "INFINITE=1\r\nCSV_AUTO_SAVE=" + autoSave + "\r\n");
  {
    SCOPED_TRACE("batches of one cycle: the last batch is empty");
    const pid_t cli = Cli({"--port", port, "--count", "1"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (DefaultReports(autoSave).size() < 2 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(cli, SIGINT);
    ASSERT_EQ(Wait(cli), 7) << Output();
    const std::vector<std::string> reports = DefaultReports(autoSave);
    EXPECT_GE(reports.size(), 2u);
    for (const std::string& r : reports) EXPECT_EQ(RecordCount(r), 1) << r;
    const std::string out = Output();
    std::size_t told = 0;
    for (std::size_t p = out.find("report: "); p != std::string::npos;
         p = out.find("report: ", p + 1)) {
      ++told;
    }
    EXPECT_EQ(told, reports.size()) << out;
    EXPECT_NE(out.find("the last batch holds no cycle"), std::string::npos) << out;
    EXPECT_TRUE(DefaultReports(work).empty());
  }
  {
    SCOPED_TRACE("a batch stopped half way: its report in CSV_AUTO_SAVE");
    std::filesystem::remove_all(autoSave);
    std::filesystem::create_directories(autoSave);
    std::filesystem::remove(trace);
    const pid_t cli = Cli({"--port", port, "--count", "100000"});
    ASSERT_TRUE(WaitForCycles(2));
    kill(cli, SIGTERM);
    ASSERT_EQ(Wait(cli), 7) << Output();
    const std::vector<std::string> reports = DefaultReports(autoSave);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(RecordCount(reports[0]), 2);
    EXPECT_NE(Output().find("report: " + reports[0]), std::string::npos) << Output();
    EXPECT_TRUE(DefaultReports(work).empty());
  }
}

// The report's folder removed during the run: the report goes to the working folder, and when
// that is gone too, to the system's temporary folder; the message says where (status 5 all the
// same).
TEST_F(CliEndToEnd, ReportFolderRemovedDuringTheRunFallsBack) {
  const std::string tmp = folder.File("tmp");
  std::filesystem::create_directories(tmp);
  struct Case {
    const char* name;
    bool removeWorkingFolder;
  } cases[] = {{"report folder gone", false}, {"working folder gone as well", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(work + "/sub");
    TraceTo(folder.File("trace"));
    std::filesystem::remove(trace);
    const pid_t cli =
        Cli({"--port", port, "--count", "100000", "--report", work + "/sub/r.csv"}, tmp);
    ASSERT_TRUE(WaitForCycles(2));
    std::filesystem::remove_all(c.removeWorkingFolder ? work : work + "/sub");
    kill(cli, SIGTERM);
    ASSERT_EQ(Wait(cli), 5) << Output();
    const std::string out = Output();
    EXPECT_NE(out.find("レポートファイルを保存できませんでした。\n" + work + "/sub/r.csv"),
              std::string::npos)
        << out;
    const std::vector<std::string> reports = DefaultReports(c.removeWorkingFolder ? tmp : work);
    ASSERT_EQ(reports.size(), 1u) << out;
    EXPECT_GE(RecordCount(reports[0]), 2);
    EXPECT_NE(out.find("written to " + reports[0] + " instead"), std::string::npos) << out;
    EXPECT_NE(out.find("report: " + reports[0]), std::string::npos) << out;
    std::filesystem::remove(reports[0]);
    std::filesystem::create_directories(work);
  }
}

// A refused newest file of ./INI gives the defaults, as the window does and as its message says.
TEST_F(CliEndToEnd, RefusedNewestSettingsFileRunsWithTheDefaults) {
  WriteText(work + "/INI/zz-old.ini", "[BASE]\r\nVERSION=109\r\nTEST_COUNT=3\r\n");
  std::filesystem::last_write_time(
      work + "/INI/zz-old.ini",
      std::filesystem::last_write_time(work + "/INI/fast.ini") + std::chrono::seconds(10));
  ASSERT_EQ(Wait(Cli({"--port", port, "--count", "1", "--report", "d.csv"})), 0) << Output();
  EXPECT_NE(Output().find("INIファイルのフォーマットが異常です。デフォルト値で起動します。"),
            std::string::npos)
      << Output();
  CheckReport(work + "/d.csv", 1);
}

// The fields of `section`'s line for `command` in a report, without their quotes.
std::vector<std::string> ReportRow(const std::string& report, const std::string& section,
                                   const std::string& command) {
  const std::size_t at = report.find("\"[" + section + "]\"");
  const std::size_t line = report.find("\r\n\"" + command + "\",", at);
  std::vector<std::string> fields;
  if (at == std::string::npos || line == std::string::npos) return fields;
  const std::string text = report.substr(line + 2, report.find("\r\n", line + 2) - line - 2);
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t end = text.find('"', p + 1);
    fields.push_back(text.substr(p + 1, end - p - 1));
    p = end + 2;
  }
  return fields;
}

std::string JsonFigure(const std::string& text) { return text.empty() ? "null" : text; }

// --min-pass and --summary-json against the report's own figures: the exit status follows PASS /
// EXEC of the report's rating lines, and the summary carries the report's numbers.
TEST_F(CliEndToEnd, MinPassAndSummaryFollowTheReportsFigures) {
  pid_t faultyPid = -1;
  const std::string faulty = StartSim({"--fault", "corrupt=15", "--seed", "7"}, faultyPid, "f.out");
  ASSERT_FALSE(faulty.empty());
  // A read of a block the tag does not have: every read fails.
  WriteText(work + "/badread.ini",
            "[BASE]\r\nVERSION=127\r\n[COMMON]\r\nNEXT_WAIT=0\r\n[READ]\r\nSINGLE_START=255\r\n");
  WriteText(work + "/noread.ini",
            "[BASE]\r\nVERSION=127\r\n[COMMON]\r\nNEXT_WAIT=0\r\n[READ]\r\nSINGLE_START=255\r\n"
            "ENABLE=0\r\n");
  struct Case {
    std::string port;
    std::string settings;
    const char* minPass;
  } cases[] = {
      // The ends that do not depend on the faults: everything passes, every read fails, the
      // failing read not run.
      {port, "", "100"},    {faulty, "", "0"},           {faulty, "", "100"},
      {faulty, "", "87.5"}, {port, "badread.ini", "50"}, {port, "noread.ini", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + " " + c.settings + " " + c.minPass);
    std::filesystem::remove(work + "/s.json");
    std::vector<std::string> args = {"--port",         c.port,  "--count",    "20",
                                     "--report",       "r.csv", "--min-pass", c.minPass,
                                     "--summary-json", "s.json"};
    if (!c.settings.empty()) args.insert(args.end(), {"--settings", c.settings});
    const int status = Wait(Cli(args));
    const std::string report = ReadText(work + "/r.csv");
    const std::string json = ReadText(work + "/s.json");
    ASSERT_FALSE(report.empty()) << Output();
    bool below = false;
    for (const char* command : {"INVENTORY", "WRITE", "READ"}) {
      SCOPED_TRACE(command);
      const std::vector<std::string> rating = ReportRow(report, "REPORT_RATING", command);
      const std::vector<std::string> time = ReportRow(report, "REPORT_TIME", command);
      const std::vector<std::string> rssi = ReportRow(report, "REPORT_RSSI", command);
      ASSERT_EQ(rating.size(), 4u);
      ASSERT_EQ(time.size(), 4u);
      ASSERT_EQ(rssi.size(), 3u);
      const bool enabled = !(c.settings == "noread.ini" && std::string(command) == "READ");
      const int pass = enabled ? std::stoi(rating[1]) : 0;
      const int exec = enabled ? std::stoi(rating[2]) : 0;
      if (enabled) below = below || pass * 100.0 < std::stod(c.minPass) * exec;
      const std::string expected =
          "\"" + std::string(command) + "\": {\"enabled\": " + (enabled ? "true" : "false") +
          ", \"executions\": " + std::to_string(exec) + ", \"passes\": " + std::to_string(pass) +
          ", \"ratio\": " + JsonFigure(rating[3]) + ", \"verdict\": ";
      EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
      // The figures at full precision, which the report shows rounded.
      const std::optional<JsonValue> parsed = ParseJson(json);
      ASSERT_TRUE(parsed);
      const JsonValue& figures = *parsed->Find("commands")->Find(command);
      const JsonValue& t = *figures.Find("time");
      const JsonValue& r = *figures.Find("rssi");
      const auto shown = [](const JsonValue& v, const char* format) {
        if (v.IsNull()) return std::string();
        if (format == nullptr) return FormatTime(v.number);
        char text[32];
        std::snprintf(text, sizeof text, format, v.number);
        return std::string(text);
      };
      EXPECT_EQ(shown(*t.Find("average"), nullptr), time[1]);
      EXPECT_EQ(shown(*t.Find("sigma"), nullptr), time[2]);
      EXPECT_EQ(shown(*t.Find("sigma3"), nullptr), time[3]);
      EXPECT_EQ(shown(*r.Find("average"), "%.2f"), rssi[1]);
      EXPECT_EQ(shown(*r.Find("sigma"), "%.2f"), rssi[2]);
      if (!t.Find("min")->IsNull()) {
        EXPECT_LE(t.Find("min")->number, t.Find("p50")->number);
        EXPECT_LE(t.Find("p50")->number, t.Find("p95")->number);
        EXPECT_LE(t.Find("p95")->number, t.Find("p99")->number);
        EXPECT_LE(t.Find("p99")->number, t.Find("max")->number);
      }
      int causes = 0;
      for (const auto& [cause, count] : figures.Find("causes")->members) {
        causes += static_cast<int>(count.number);
      }
      EXPECT_EQ(causes, exec - pass);
    }
    EXPECT_EQ(status, below ? 6 : 0) << Output();
    EXPECT_EQ(Output().find("pass ratio below") != std::string::npos, below) << Output();
    EXPECT_NE(json.find("\"exit_status\": " + std::to_string(status) + ",\n"), std::string::npos);
    EXPECT_NE(json.find("\"report\": \"r.csv\",\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"device\": {\"port\": \"" + c.port +
                        "\", \"id\": 0, \"firmware\": \"CVRW-1.05\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"TEST_COUNT\": 20"), std::string::npos) << json;
    EXPECT_NE(json.find("\"elapsed\": \"" +
                        ReportRow(report, "REPORT_TEST", "ELAPSED_TIME")[1].substr(1, 12) + "\""),
              std::string::npos)
        << json;
  }
  kill(faultyPid, SIGTERM);
  Wait(faultyPid, std::chrono::seconds(10));
}

TEST_F(CliEndToEnd, HelpListsOptionsFilesAndStatuses) {
  ASSERT_EQ(Wait(Cli({"--help"})), 0);
  const std::string out = Output();
  for (const char* part : {"--settings FILE",
                           "--port NAME",
                           "--count N",
                           "--report PATH",
                           "--min-pass PERCENT",
                           "--summary-json FILE",
                           "--junit FILE",
                           "--keep-journal",
                           "--max-time CMD=MS",
                           "--min-rssi CMD=VALUE",
                           "--stop-after-failures N",
                           "consecutive",
                           "--reconnect SECONDS",
                           "RECONNECT",
                           "--recover JOURNAL",
                           "uid-changed",
                           "  8  ",
                           "--quiet",
                           "--help",
                           "debug.ini",
                           "LOG",
                           "PATH",
                           "START",
                           "AUX",
                           "INFINITE",
                           "CSV_AUTO_SAVE",
                           "INI/",
                           "SIGTERM",
                           "SIGHUP",
                           "  0  ",
                           "  2  ",
                           "  3  ",
                           "  4  ",
                           "one in the preparation ends the run with no report",
                           "  5  ",
                           "  7  "}) {
    EXPECT_NE(out.find(part), std::string::npos) << part;
  }
}

TEST_F(CliEndToEnd, ExitStatuses) {
  WriteText(work + "/old.ini", "[BASE]\r\nVERSION=109\r\n");
  WriteText(work + "/id7.ini", "[BASE]\r\nVERSION=127\r\nID=7\r\n");
  WriteText(work + "/block300.ini", "[BASE]\r\nVERSION=127\r\n[WRITE]\r\nSINGLE_START=300\r\n");
  WriteText(work + "/unlisted.ini", "[BASE]\r\nVERSION=127\r\nPROTOCOL=9\r\n[WRITE]\r\nCMD=7\r\n");
  // Refused by the dialog, not sent (the Single kind is selected), so run with as it stands.
  WriteText(work + "/ext300.ini",
            "[BASE]\r\nVERSION=127\r\n[COMMON]\r\nNEXT_WAIT=0\r\n[WRITE]\r\nEXT_START=300\r\n");
  std::filesystem::create_directories(work + "/a-folder.csv");
  // A report that may not be written is not replaced, although the folder would allow it.
  WriteText(work + "/ro.csv", "kept");
  ASSERT_EQ(chmod((work + "/ro.csv").c_str(), 0444), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
    const char* absent = "[REPORT_TIME]";  // never run
  } cases[] = {
      {{}, 2, "usage: tagscope-cli"},
      {{"--bogus"}, 2, "usage"},
      {{"--port", port, "--count", "100001"}, 2, "テスト回数を正しく設定してください"},
      {{"--port", port, "--count", "x"}, 2, "テスト回数を正しく設定してください"},
      {{"--port", port, "--settings", "old.ini"},
       2,
       "old.ini is not a settings file this program runs with",
       "デフォルト値"},
      {{"--port", port, "--settings", "missing.ini"},
       2,
       "cannot read the settings file missing.ini",
       "フォーマット"},
      {{"--port", "/dev/no-such-port", "--count", "1"}, 3, "/dev/no-such-portがオープンできません"},
      {{"--port", port, "--settings", "id7.ini", "--count", "1"},
       4,
       "通信に失敗しました",
       "report:"},
      {{"--port", port, "--settings", "id7.ini", "--count", "1"},
       4,
       "communication failure before a cycle was done: no report\n",
       "report:"},
      {{"--port", port, "--settings", "unlisted.ini", "--count", "1"},
       2,
       "次の設定値はコマンドで送信できないため、実行できません。\n[BASE] PROTOCOL=9 (0～7)\n"
       "[WRITE] CMD=7 (0～2)"},
      {{"--port", port, "--settings", "block300.ini", "--count", "1"},
       2,
       "次の設定値はコマンドで送信できないため、実行できません。\n[WRITE] SINGLE_START=300 "
       "(0～255)"},
      {{"--port", port, "--settings", "ext300.ini", "--count", "1", "--report", "w.csv"},
       0,
       "tagscope-cli: warning: [WRITE] EXT_START=300: 開始ブロックは0～255の範囲で入力して下さい。",
       "送信できない"},
      // The report's folder is tried before the first cycle: a long run does not start.
      {{"--port", port, "--count", "100000", "--report", "no/such/dir/r.csv"},
       5,
       "レポートファイルを保存できませんでした。\nno/such/dir/r.csv"},
      {{"--port", port, "--count", "100000", "--summary-json", "no/such/dir/s.json"},
       5,
       "the summary file no/such/dir/s.json cannot be written"},
      {{"--port", port, "--min-pass", "101"}, 2, "--min-pass needs a percentage from 0 to 100"},
      {{"--port", port, "--min-pass", "x"}, 2, "--min-pass needs a percentage from 0 to 100"},
      {{"--port", port, "--max-time", "READ"}, 2, "--max-time needs INVENTORY, WRITE or READ"},
      {{"--port", port, "--max-time", "SCAN=5"}, 2, "--max-time needs INVENTORY, WRITE or READ"},
      {{"--port", port, "--min-rssi", "write=256"}, 2, "--min-rssi needs INVENTORY, WRITE or READ"},
      {{"--port", port, "--stop-after-failures", "0"}, 2, "--stop-after-failures needs a number"},
      {{"--port", port, "--count", "100000", "--junit", "no/such/dir/j.xml"},
       5,
       "the JUnit file no/such/dir/j.xml cannot be written"},
      {{"--port", port, "--count", "100000", "--report", "a-folder.csv"},
       5,
       "レポートファイルを保存できませんでした"},
      {{"--port", port, "--count", "1", "--report", "ro.csv"}, 5, "できませんでした。\nro.csv"},
      // Outputs that would be written over each other or over the settings run with.
      {{"--port", port, "--count", "1", "--report", "x.csv", "--html", "x.csv"},
       2,
       "the report x.csv and the HTML report x.csv are one file; nothing was run"},
      {{"--port", port, "--count", "1", "--report", "r.csv", "--summary-json", "./r.csv"},
       2,
       "the report r.csv and the summary file ./r.csv are one file"},
      {{"--port", port, "--count", "1", "--settings", "ext300.ini", "--report",
        work + "/INI/../ext300.ini"},
       2,
       "and the settings file ext300.ini are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Wait(Cli(c.args)), c.status);
    EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
    EXPECT_EQ(Output().find(c.absent), std::string::npos) << Output();
  }
  EXPECT_FALSE(std::filesystem::exists(work + "/no"));
  EXPECT_EQ(ReadText(work + "/ro.csv"), "kept");
  EXPECT_NE(ReadText(work + "/ext300.ini").find("EXT_START=300"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work + "/x.csv"));
}

// A trace that is a FIFO (or a device, or a folder) is refused before the run: nothing opens it,
// so nothing blocks, and the program ends at once with its message.
TEST_F(CliEndToEnd, TraceThatIsAFifoIsRefusedBeforeTheRun) {
  TraceTo(folder.File("logs"));
  ASSERT_EQ(mkfifo(trace.c_str(), 0666), 0);
  EXPECT_EQ(Wait(Cli({"--port", port, "--count", "1", "--report", "r.csv"})), 5);
  EXPECT_NE(
      Output().find("the trace cannot be written (" + trace + ": not a regular file (a FIFO))"),
      std::string::npos)
      << Output();
  EXPECT_FALSE(std::filesystem::exists(work + "/r.csv"));
}

}  // namespace
