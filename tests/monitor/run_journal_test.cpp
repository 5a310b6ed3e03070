// The run's journal and what is rebuilt from it, the causes of NG, and the figures the summary
// takes from the store.
#include "monitor/engine/run_journal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor/engine/journal_recovery.h"
#include "monitor/engine/json_text.h"
#include "run_fixture.h"

namespace {

const std::tm kWhen = [] {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mday = 2;
  return when;
}();

// Turns the faults on once the preparation is done (a fault there ends the run).
class FaultsAfterPreparation : public RunObserver {
 public:
  FaultsAfterPreparation(DeviceModel& device, const FaultKnobs& faults)
      : device_(device), faults_(faults) {}
  void Prepared(const TestSequencer&) override { device_.faults = faults_; }

 private:
  DeviceModel& device_;
  FaultKnobs faults_;
};

// Presses stop when the cycle `at` has ended.
class StopAt : public RunObserver {
 public:
  StopAt(TestSequencer& seq, int at) : seq_(seq), at_(at) {}
  void CycleEnded(const TestSequencer&, const CycleRecord&, const CycleDetail&) override {
    if (++cycles_ == at_) seq_.OnButton(ctl::kStop);
  }

 private:
  TestSequencer& seq_;
  int at_;
  int cycles_ = 0;
};

// The report's lines without its elapsed time, which the journal has at the end of the last cycle
// and the run at the moment it paused.
std::string WithoutElapsed(const std::string& report) {
  std::istringstream in(report);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("\"ELAPSED_TIME\"", 0) != 0) out += line + "\n";
  }
  return out;
}

class JournalTest : public RunFixture {
 protected:
  JournalTest() {
    seq.wallClockMs = [this] { return int64_t{1767225600000} + loop.NowMs(); };
    seq.monotonicUs = [this] { return static_cast<int64_t>(loop.NowUs()); };
    journal.steadyMs = [this] { return static_cast<int64_t>(loop.NowMs()); };
    seq.observers.push_back(&journal);
  }
  void Open() { ASSERT_TRUE(journal.Create(path)); }

  // A run of `count` stopped after `cycles`, run to its pause.
  void RunAndStopAt(int cycles, const std::string& count = "100000") {
    StopAt stop(seq, cycles);
    seq.observers.push_back(&stop);
    Run(count);
    seq.observers.pop_back();
    ASSERT_EQ(seq.RunState(), RunStateValue::kPaused);
  }

  std::string Recovered(const std::string& from, RecoveredRun& run) {
    std::string error;
    EXPECT_TRUE(run.Read(from, error)) << error;
    return ReportText(run.Report(), kWhen);
  }

  TempFolder folder;
  std::string path = folder.File("run.journal");
  RunJournal journal;
};

// A run with every kind of fault of the line and the field, stopped: the journal gives the report
// the stop wrote, figure for figure, and the same count of every cause; a line cut off at the
// crash changes nothing.
TEST_F(JournalTest, RecoveredReportIsTheReportOfTheStop) {
  FaultKnobs faults;
  faults.dropPercent = 4;
  faults.corruptPercent = 4;
  faults.tagLeavePercent = 15;
  FaultsAfterPreparation withFaults(device, faults);
  seq.observers.push_back(&withFaults);
  settings.readVerify = 1;
  settings.rxInputAuto = 1;  // the RSSI report selection goes into the report too
  debug.aux = 1;
  Open();
  RunAndStopAt(60);
  journal.Close();
  const std::string stopReport = ReportText(seq.Report(), kWhen);

  RecoveredRun run;
  const std::string recovered = Recovered(path, run);
  EXPECT_EQ(WithoutElapsed(recovered), WithoutElapsed(stopReport));
  EXPECT_EQ(run.Cycles(), 60);
  EXPECT_FALSE(run.Ended());
  int ngs = 0;
  for (int k = 0; k < kCommandCount; ++k) {
    EXPECT_EQ(run.Store().Causes(k), seq.Store().Causes(k)) << k;
    int causes = 0;
    for (const auto& [cause, count] : seq.Store().Causes(k)) causes += count;
    // Every NG execution has its cause.
    EXPECT_EQ(causes, seq.Store().Executions(k) - seq.Store().Successes(k)) << k;
    ngs += causes;
  }
  EXPECT_GT(ngs, 5);  // the faults did happen

  std::ofstream(path, std::ios::binary | std::ios::app) << "{\"type\":\"cycle\",\"n\":61,\"st";
  RecoveredRun torn;
  EXPECT_EQ(Recovered(path, torn), recovered);
}

// A report named like a page would be replaced by its own page: the recovery writes nothing and
// says which file, so the journal is kept.
TEST_F(JournalTest, ARecoveryToAnHtmlNameWritesNothing) {
  Open();
  RunAndStopAt(3);
  journal.Close();
  RecoveredRun run;
  Recovered(path, run);
  for (const char* name : {"out.html", "OUT.HTM"}) {
    std::string failed;
    const std::string csv = folder.File(name);
    EXPECT_FALSE(WriteRecoveredReport(run, path, csv, kWhen, {}, failed)) << name;
    EXPECT_EQ(failed, csv);
    EXPECT_FALSE(std::filesystem::exists(csv)) << name;
  }
}

// The endless mode: the journal goes on over the batch reports, and what is rebuilt is the batch
// that was under way.
TEST_F(JournalTest, EndlessModeRecoversTheBatchUnderWay) {
  debug.infinite = 1;
  debug.csvAutoSave = folder.Path();
  Open();
  RunAndStopAt(7, "3");  // batches of 3: two reported, one cycle of the third
  journal.Close();
  RecoveredRun run;
  EXPECT_EQ(WithoutElapsed(Recovered(path, run)), WithoutElapsed(ReportText(seq.Report(), kWhen)));
  EXPECT_EQ(run.Cycles(), 1);
}

// Whether a run ended in order is read from the journal's end alone, as the full read says it.
TEST_F(JournalTest, AnEndedJournalIsToldByItsLastLine) {
  Open();
  RunAndStopAt(3);
  EXPECT_FALSE(JournalEnded(path));
  journal.Ended(folder.File("run.csv"));
  journal.Close();
  RecoveredRun run;
  Recovered(path, run);
  EXPECT_TRUE(run.Ended());
  EXPECT_TRUE(JournalEnded(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << "{\"type\":\"cycle\",\"n\":4";
  EXPECT_FALSE(JournalEnded(path));  // a torn line after it is no end line
  EXPECT_FALSE(JournalEnded(folder.File("none.journal")));
}

// A journal is in use for as long as its run writes it, however many lines go in (each append
// locks and unlocks the file). Once it is closed, one claim at a time gets it, and it can be
// read while claimed; a journal removed in order is gone.
TEST_F(JournalTest, AJournalIsInUseWhileItsRunWritesIt) {
  using R = LogClaim::Result;
  std::string error;
  LogClaim claim;
  EXPECT_EQ(claim.Claim(path, error), R::kMissing);
  Open();
  EXPECT_EQ(claim.Claim(path, error), R::kInUse);
  Run("5");
  EXPECT_EQ(claim.Claim(path, error), R::kInUse) << "the appends let the mark go";
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  journal.Close();
  EXPECT_EQ(claim.Claim(path, error), R::kClaimed) << error;
  LogClaim second;
  EXPECT_EQ(second.Claim(path, error), R::kInUse);
  claim.Release();
  EXPECT_EQ(second.Claim(path, error), R::kClaimed) << error;
  RecoveredRun run;
  Recovered(path, run);  // read while claimed
  EXPECT_EQ(run.Cycles(), 5);
  second.Release();

  RunJournal next;
  const std::string nextPath = folder.File("next.journal");
  ASSERT_TRUE(next.Create(nextPath));
  next.Ended("r.csv");
  EXPECT_TRUE(next.Remove());
  EXPECT_EQ(claim.Claim(nextPath, error), R::kMissing);
}

TEST_F(JournalTest, FilesThatAreNoJournalAreRefused) {
  Open();
  Run("2");
  journal.Ended("r.csv");
  journal.Close();
  const std::string good = ReadText(path);
  const std::size_t second = good.find('\n') + 1;
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "no run line"},
      {"a report", "\"[CREATE]\"\r\n", "line 1 is not a journal line"},
      {"no run line first", good.substr(second), "does not begin with its run line"},
      {"a spoilt line inside", good.substr(0, second) + "{\"type\"\n" + good.substr(second),
       "line 2 is not a journal line"},
      {"a later format", "{\"type\":\"run\",\"format\":9,\"test_count\":1,\"settings\":\"\"}\n",
       "format"},
      {"an unknown result",
       good.substr(0, second) + "{\"type\":\"cycle\",\"I\":{\"result\":\"MAYBE\"}}\n",
       "result of I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = folder.File("bad.journal");
    WriteText(bad, c.text);
    RecoveredRun run;
    std::string error;
    EXPECT_FALSE(run.Read(bad, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  RecoveredRun run;
  std::string error;
  ASSERT_TRUE(run.Read(path, error)) << error;
  EXPECT_TRUE(run.Ended());
  EXPECT_EQ(run.Cycles(), 2);
  std::string missing;
  EXPECT_FALSE(RecoveredRun().Read(folder.File("none.journal"), missing));
  EXPECT_NE(missing.find("cannot be read"), std::string::npos);
}

// Each way a main command fails, and the cause the cycle's details and the counts give it.
TEST_F(JournalTest, CauseOfEachNg) {
  const std::vector<uint8_t> uidA = {1, 0x40, 0x30, 0x20, 0x10, 0x50, 0x01, 0x07, 0xE0};
  struct Case {
    const char* name;
    uint8_t cmd;  // the command answered so; 0x21 is the write (the read is asked for by 0x20)
    std::function<std::string(uint8_t id)> answer;
    int k;
    std::string cause;
  } cases[] = {
      {"no answer", 0x20, [](uint8_t) { return std::string(); }, kInventory, "timeout"},
      {"spoilt sum", 0x20,
       [](uint8_t id) {
         std::string line = EncodeResponse(id, 0x20, 0, {1, 2, 3, 4});
         line[line.size() - 5] ^= 1;
         return line;
       },
       kInventory, "bad-frame"},
      {"device status", 0x20, [](uint8_t id) { return EncodeResponse(id, 0x20, 0x05, {0}); },
       kInventory, "status:0x05"},
      {"no tag", 0x20, [](uint8_t id) { return EncodeResponse(id, 0x20, 0x80, {0}); }, kInventory,
       "no-tag"},
      {"two tags", 0x20,
       [&](uint8_t id) {
         std::vector<uint8_t> d = uidA;
         d[0] = 2;
         d.insert(d.end(), uidA.begin() + 1, uidA.end());
         return EncodeResponse(id, 0x20, 0, d);
       },
       kInventory, "tags:2"},
      {"inventory failed", 0x20, [](uint8_t id) { return EncodeResponse(id, 0x20, 0x80, {0}); },
       kWrite, "not-sent"},
      {"write status", 0x21, [](uint8_t id) { return EncodeResponse(id, 0x21, 0x83, {0}); }, kWrite,
       "status:0x83"},
      {"write without tag", 0x21,
       [](uint8_t id) {
         return EncodeResponse(id, 0x21, 0x80, {1, 0x0F});
       },
       kWrite, "no-tag"},
      {"tag's error", 0x21,
       [](uint8_t id) {
         return EncodeResponse(id, 0x21, 0, {1, 0x10});
       },
       kWrite, "tag-error:0x10"},
      {"read one byte short", 0x24,
       [](uint8_t id) { return EncodeResponse(id, 0x21, 0, std::vector<uint8_t>(8, 0)); }, kRead,
       "size"},
      {"read other data", 0x24,
       [](uint8_t id) {
         std::vector<uint8_t> d(9, 0x5A);
         d[0] = 0;
         return EncodeResponse(id, 0x21, 0, d);
       },
       kRead, "verify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.readVerify = 1;
    device.replyOverride = [&](uint8_t id, uint8_t cmd,
                               const std::vector<uint8_t>& q) -> std::optional<std::string> {
      const bool read = cmd == 0x21 && q.size() > 1 && q[1] == 0x20;
      if (c.cmd == 0x24 ? read : cmd == c.cmd && !read) return c.answer(id);
      return std::nullopt;
    };
    Run("1");
    ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
    EXPECT_EQ(seq.Detail().cmd[c.k].cause, c.cause);
    EXPECT_EQ(seq.Store().Causes(c.k), (std::map<std::string, int>{{c.cause, 1}}));
    const CycleDetail::Command& d = seq.Detail().cmd[c.k];
    EXPECT_EQ(d.roundTripUs >= 0, c.cause != "timeout" && c.cause != "not-sent");
    seq.OnButton(ctl::kStart);  // finished: back to idle
  }
  // Data written to one tag, read back from another: no fault of the second tag's memory.
  device.replyOverride = nullptr;
  Run("1");
  seq.OnButton(ctl::kStart);
  settings.write.enable = 0;
  device.replyOverride = [&](uint8_t id, uint8_t cmd,
                             const std::vector<uint8_t>& q) -> std::optional<std::string> {
    if (cmd == 0x20) {
      std::vector<uint8_t> b = uidA;
      b[1] = 0x41;
      return EncodeResponse(id, cmd, 0, b);
    }
    if (cmd == 0x21 && q.size() > 1 && q[1] == 0x20) {
      std::vector<uint8_t> d(9, 0x5A);
      d[0] = 0;
      return EncodeResponse(id, 0x21, 0, d);
    }
    return std::nullopt;
  };
  Run("1");
  EXPECT_EQ(seq.Detail().cmd[kRead].cause, "uid-changed");
}

TEST(SampleHistogram, NearestRankPercentiles) {
  SampleHistogram h(256);
  EXPECT_EQ(h.Percentile(50), 0u);
  for (unsigned v = 1; v <= 20; ++v) h.Add(v * 10);
  struct Case {
    double p;
    unsigned value;
  } cases[] = {{50, 100}, {95, 190}, {99, 200}, {100, 200}, {1, 10}, {5, 10}, {5.1, 20}};
  for (const Case& c : cases) EXPECT_EQ(h.Percentile(c.p), c.value) << c.p;
  EXPECT_EQ(h.Min(), 10u);
  EXPECT_EQ(h.Max(), 200u);
  h.Add(1000);  // beyond the histogram: its last value
  EXPECT_EQ(h.Max(), 255u);
}

#ifndef _WIN32
// The wall-clock times of the journal in the zone of the machine, with its offset (zones set by
// POSIX TZ strings).
TEST(CycleDetail, IsoLocalTimeInTheLocalZone) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  struct Case {
    const char* zone;
    int64_t ms;
    const char* text;
  } cases[] = {{"JST-9", 0, "1970-01-01T09:00:00.000+09:00"},
               {"JST-9", -1, "1970-01-01T08:59:59.999+09:00"},
               {"NST3:30", 1767312000123, "2026-01-01T20:30:00.123-03:30"},
               {"UTC0", 253402300799999, "9999-12-31T23:59:59.999+00:00"}};
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(IsoLocalTime(c.ms), c.text) << c.zone << " " << c.ms;
  }
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif

TEST(JsonText, ReadsWhatItWrites) {
  for (const std::string& text : {std::string("plain"), std::string("q\"b\\s\r\n\t\x01"),
                                  std::string("日本語"), std::string()}) {
    const std::optional<JsonValue> v = ParseJson(JsonQuoted(text));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, text);
  }
  for (const double x : {6.347639999999999, 0.1, 1e-7, 123456789.0, -2.5}) {
    const std::optional<JsonValue> v = ParseJson(JsonNumber(x));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->number, x);
  }
  EXPECT_EQ(ParseJson("\"\\u00e9\\ud83d\\ude00\"")->text, "é😀");
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "01x", "\"a", "{} x", "tru"}) {
    EXPECT_FALSE(ParseJson(bad)) << bad;
  }
}

}  // namespace
