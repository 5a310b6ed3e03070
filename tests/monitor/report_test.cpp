#include <gtest/gtest.h>

#include "monitor/engine/report_reader.h"
#include "protocol/commands.h"
#include "resources/string_tables.h"
#include "run_fixture.h"

namespace {

// 2026/01/02 03:04:05, when every report of these tests is saved.
const std::tm kWhen = [] {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  return when;
}();

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A two-cycle run against scripted answers: the first cycle passes, the second finds no tag.
class ReportTest : public RunFixture {
 protected:
  void ScriptDevice(int readBytes) {
    device.replyOverride = [this, readBytes](
                               uint8_t id, uint8_t cmd,
                               const std::vector<uint8_t>& q) -> std::optional<std::string> {
      switch (cmd) {
        case 0xFF:
          return EncodeResponse(id, cmd, 0, {0, 'F', 'W', '1'});
        case 0x05:
          return EncodeResponse(id, cmd, 0,
                                {uint8_t(settings.rxInputAuto), uint8_t(settings.rxInput)});
        case 0x01:
          return EncodeResponse(id, cmd, 0, {1, uint8_t(settings.protocol)});
        case 0xA8:
          return EncodeResponse(id, cmd, 0, {0x18, 1});
        case 0x20:
          if (++inventories == 2) return EncodeResponse(id, cmd, 0x80, {0});
          return EncodeResponse(id, cmd, 0, {1, 0x40, 0x30, 0x20, 0x10, 0x50, 0x01, 0x07, 0xE0});
        case 0xF1:
          return EncodeResponse(id, cmd, 0, {0x10, 0x00});
        case 0xDD:
          return EncodeResponse(id, cmd, 0, {170, 0, 160, 165});
        case 0x21:
        case 0x25:
          if (q.size() > 1 && (q[1] == 0x20 || q[1] == 0x23)) break;
          return EncodeResponse(id, cmd, 0, {0});
        case 0x24:
          break;
        default:
          return EncodeResponse(id, cmd, 0, {});
      }
      std::vector<uint8_t> data(1 + readBytes, 0x5A);
      data[0] = 0;
      return EncodeResponse(id, cmd, 0, data);
    };
  }

  // The report file of the run as it stands, saved at kWhen.
  std::string Report() {
    const std::string path = folder.File("r.csv");
    EXPECT_TRUE(seq.WriteReportTo(path, kWhen));
    return ReadText(path);
  }

  TempFolder folder;
  int inventories = 0;
};

// The settings of the second golden report: every line and command setting off its default.
void SetOtherSettings(MonitorSettings& settings) {
  settings.stop = 2;
  settings.parity = 2;
  settings.data = 7;
  settings.rxInputAuto = 1;
  settings.rxInput = 1;
  settings.protocol = 7;
  settings.subCarrier = 1;
  settings.dataRate = 0;
  settings.optionWrite = 1;
  settings.write.cmd = 1;
  settings.write.multipleStart = 4;
  settings.write.byte = 16;
  settings.read.cmd = 2;
  settings.read.extStart = 5;
  settings.read.extBlock = 3;
  settings.read.cmdBlock = 1;
  settings.read.byte = 24;
  settings.read.timeout = 700;
  settings.inventoryTimeout = -5;
}

// A report file under tests/monitor/golden/, "\n" line ends.
std::string Golden(const std::string& name) {
  return ReadText(std::string(CORVANE_GOLDEN_DIR) + "/" + name);
}

std::string Lf(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The report of a run with its elapsed time as the fixture without a run shows it.
std::string WithoutElapsed(std::string text, const std::string& elapsed) {
  const std::string shown = "\"<" + elapsed + ">\"";
  const std::size_t at = text.find(shown);
  if (at != std::string::npos) text.replace(at, shown.size(), "\"<00:00:00.000>\"");
  return text;
}

// What the run of ReportTest leaves for the report, without a run: two cycles, the first passing
// every command, the second finding no tag; 3.906 ms and RSSI 170 on RX input 1 (RSSI_M 160,
// RSSI_A 165) for every command measured.
class ReportTextTest : public MonitorTexts {
 protected:
  ReportTextTest() : store(view) {
    for (int k = 0; k < kCommandCount; ++k) Measure(k, CmdResult::kOk);
    store.SetUid({0x40, 0x30, 0x20, 0x10, 0x50, 0x01, 0x07, 0xE0});
    store.StoreRecord();
    Measure(kInventory, CmdResult::kNg);
    store.CountExecution(kWrite, false);
    store.CountExecution(kRead, false);
    store.StoreRecord();
    for (int k = 0; k < kCommandCount; ++k) store.ShowCounts(k);
    data.settings = &settings;
    data.store = &store;
    data.versionText = "1.27";
    data.firmwareText = "FW1";
    data.rssiSelection = 1;
    data.testCount = 2;
    settings.name = "COM3";
  }

  void Measure(int k, CmdResult result) {
    store.SetResult(k, result);
    store.RecordTime(k, 0x10);
    store.RecordRssi(k, 170, 0, 160, 165);
    store.CountExecution(k, result == CmdResult::kOk);
  }

  RecordingView view;
  MeasurementStore store;
  MonitorSettings settings;
  ReportData data;
};

TEST_F(ReportTextTest, DefaultSettingsWithoutAux) {
  EXPECT_EQ(ReportText(data, kWhen), Golden("report_default.csv"));
}

TEST_F(ReportTextTest, OtherSettingsWithAux) {
  SetOtherSettings(settings);
  data.aux = true;
  EXPECT_EQ(ReportText(data, kWhen), Golden("report_other_aux.csv"));
}

// Every command and every cycle measures something else (times, RSSI, RX input, RSSI_M/A, pass
// counts), so a record column or a statistics row taken from the wrong command, or a cycle's
// value taken from another cycle, shows in the report.
TEST_F(ReportTextTest, EachCommandAndCycleInItsOwnColumns) {
  store.ResetRun();
  settings.rxInputAuto = 1;
  struct Measured {
    CmdResult result;
    uint16_t units;
    uint8_t rssi, input, rssiM, rssiA;
  };
  const Measured kCycles[3][kCommandCount] = {
      {{CmdResult::kOk, 0x10, 170, 0, 160, 165},
       {CmdResult::kOk, 0x28, 150, 1, 140, 145},
       {CmdResult::kOk, 0x44, 130, 0, 120, 125}},
      {{CmdResult::kOk, 0x14, 172, 1, 161, 166},
       {CmdResult::kOk, 0x30, 154, 0, 142, 147},
       {CmdResult::kNg, 0x50, 110, 1, 100, 105}},
      {{CmdResult::kOk, 0x1C, 177, 0, 163, 168},
       {CmdResult::kNg, 0x60, 90, 1, 80, 85},
       {CmdResult::kNg, 0x70, 70, 0, 60, 65}},
  };
  for (int n = 0; n < 3; ++n) {
    for (int k = 0; k < kCommandCount; ++k) {
      const Measured& m = kCycles[n][k];
      store.SetResult(k, m.result);
      store.RecordTime(k, m.units);
      store.RecordRssi(k, m.rssi, m.input, m.rssiM, m.rssiA);
      store.CountExecution(k, m.result == CmdResult::kOk);
    }
    store.SetUid({uint8_t(0x40 + n), 0x30, 0x20, 0x10, 0x50, 0x01, 0x07, 0xE0});
    store.StoreRecord();
  }
  for (int k = 0; k < kCommandCount; ++k) store.ShowCounts(k);
  data.rssiSelection = 2;
  data.testCount = 3;
  data.aux = true;
  EXPECT_EQ(ReportText(data, kWhen), Golden("report_distinct_aux.csv"));
}

// A firmware text or a port name can hold quotes, commas, line breaks and formula starts: the
// report keeps one line per field and its structure, and reads back as the texts it was given.
TEST_F(ReportTextTest, OutsideTextsCannotChangeTheReportsStructure) {
  data.firmwareText = "1.05\"\r\n\"[REPORT_EACH]\",\"x";
  settings.name = "=3*4";
  const std::string text = ReportText(data, kWhen);
  EXPECT_NE(text.find("\n\"FIRMWARE\",\"1.05\"\"  \"\"[REPORT_EACH]\"\",\"\"x\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\"PORT\",\"'=3*4\"\n"), std::string::npos);
  ReportFile file;
  std::string error;
  ASSERT_TRUE(file.Parse(text, error)) << error;
  EXPECT_EQ(file.RecordCount(), 2u);
  const ReportModel model = file.Model();
  EXPECT_EQ(model.Find("MODULE")->Value("FIRMWARE"), "1.05\"  \"[REPORT_EACH]\",\"x");
  EXPECT_EQ(model.Find("RS485")->Value("PORT"), "'=3*4");
  // The device's answer "=2*3" shows as text; the program's own negative numbers do not change.
  data.firmwareText = "=2*3";
  settings.name = "COM3";
  settings.inventoryTimeout = -5;
  const std::string guarded = ReportText(data, kWhen);
  EXPECT_NE(guarded.find("\"FIRMWARE\",\"'=2*3\""), std::string::npos);
  EXPECT_NE(guarded.find("\"TIMEOUT\",\"-5\""), std::string::npos);
}

// A run hands the report what it measured and read: the fixture's report, with CR LF line ends.
TEST_F(ReportTest, DefaultSettingsWithoutAux) {
  settings.name = "COM3";
  ScriptDevice(8);
  Run("2");
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  const std::string report = Report();
  EXPECT_EQ(report, Crlf(Lf(report)));
  EXPECT_EQ(WithoutElapsed(Lf(report), seq.Store().ElapsedText()), Golden("report_default.csv"));
}

TEST_F(ReportTest, OtherSettingsWithAux) {
  settings.name = "COM3";
  SetOtherSettings(settings);
  debug.aux = 1;
  ScriptDevice(24);
  Run("2");
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  EXPECT_EQ(WithoutElapsed(Lf(Report()), seq.Store().ElapsedText()),
            Golden("report_other_aux.csv"));
}

TEST_F(ReportTest, DisabledWriteAndEarlySave) {
  settings.write.enable = 0;
  ScriptDevice(8);
  Run("1");
  const std::string report = Report();
  EXPECT_NE(report.find("\"[CMD_WRITE]\"\r\n\"ENABLE\",\"OFF\"\r\n"), std::string::npos);
  EXPECT_NE(report.find("\"WRITE\",\"\",\"\",\"\"\r\n\"READ\""), std::string::npos);
  EXPECT_NE(report.find("\"WRITE\",\"\",\"\"\r\n\"READ\""), std::string::npos);

  seq.OnButton(ctl::kStart);  // reset: no record left
  const std::string empty = Report();
  EXPECT_NE(empty.find("\"R_RX_INP\"\r\n\r\n\"[REPORT_TIME]\""), std::string::npos);
  EXPECT_NE(empty.find("\"<00:00:00.000>\""), std::string::npos);
}

// Two pauses of a minute each: the elapsed time is the sum of the three running periods.
TEST_F(ReportTest, ElapsedTimeOfARunPausedTwice) {
  ScriptDevice(8);
  seq.SetCountText("6");
  uint32_t from = host.Now();
  uint32_t running = 0;
  seq.OnButton(ctl::kStart);
  for (int pause = 0; pause < 2; ++pause) {
    ASSERT_TRUE(loop.RunUntil([&] { return seq.Step() == kStepWrite; }, 60000000));
    seq.OnButton(ctl::kStop);
    ASSERT_TRUE(loop.RunUntil([&] { return seq.RunState() == RunStateValue::kPaused; }, 60000000));
    running += host.Now() - from;
    loop.RunFor(60000000);
    from = host.Now();
    seq.OnButton(ctl::kStart);
  }
  RunOn();
  ASSERT_EQ(seq.RunState(), RunStateValue::kFinished);
  running += host.Now() - from;
  EXPECT_NE(Report().find("\"ELAPSED_TIME\",\"<" + FormatElapsed(running) + ">\""),
            std::string::npos)
      << FormatElapsed(running);
}

TEST_F(ReportTest, ManualSaveProposesTheTimeAndShowsAFailure) {
  ScriptDevice(8);
  Run("1");
  host.paths.push_back(folder.File("chosen.csv"));
  EXPECT_TRUE(seq.OnSave());
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  EXPECT_EQ(host.fileDialogs[0].initialPath, ReportFileName(LocalTime(clock - 1)));
  EXPECT_EQ(host.fileDialogs[0].defaultExt, "csv");
  EXPECT_EQ(host.fileDialogs[0].filter, "CSV ファイル(*.csv)|*.csv|HTML (*.html)|*.html|");
  EXPECT_NE(ReadText(folder.File("chosen.csv")).find("\"[REPORT_EACH]\""), std::string::npos);
  EXPECT_TRUE(host.messages.empty());

  const std::string bad = folder.File("no/such/folder/x.csv");
  host.paths.push_back(bad);
  EXPECT_FALSE(seq.OnSave());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "レポートファイルを保存できませんでした。\n" + bad);
  EXPECT_EQ(host.messages[0].caption, "Corvane R/W Monitoring Software");

  host.paths.push_back(std::nullopt);  // cancelled: nothing written, nothing shown
  EXPECT_FALSE(seq.OnSave());
  EXPECT_EQ(host.messages.size(), 1u);
}

// A report far longer than the pieces it is written in, of records that were written out to a
// temporary file as the run went: the file is the text, byte for byte, every record in its place.
TEST(LongReportTest, StreamedFileIsTheWholeTextWithEveryRecord) {
  SetStringTable(MonitorStringTable());
  RecordingView view;
  MeasurementStore store(view);
  MonitorSettings settings;
  const int count = 3 * int(RecordLog::kBlock) + 17;
  for (int n = 0; n < count; ++n) {
    store.SetUid({uint8_t(n), uint8_t(n >> 8), 0, 0, 0, 0, 0, 0xE0});
    store.SetResult(kInventory, CmdResult::kOk);
    store.RecordTime(kInventory, uint16_t(n));
    store.StoreRecord();
  }
  EXPECT_LT(store.Records().InMemory(), RecordLog::kBlock);
  ReportData data;
  data.settings = &settings;
  data.store = &store;
  data.testCount = count;
  const std::tm when = LocalTime(1767225600);
  TempFolder folder;
  const std::string path = folder.File("long.csv");
  ASSERT_TRUE(WriteReport(path, when, data));
  const std::string text = ReadText(path);
  EXPECT_EQ(text, Crlf(ReportText(data, when)));
  for (int n : {1, int(RecordLog::kBlock), count}) {
    char uid[17];
    std::snprintf(uid, sizeof uid, "E00000000000%02X%02X", ((n - 1) >> 8) & 0xFF, (n - 1) & 0xFF);
    const std::string line = "\r\n\"" + std::to_string(n) + "\",\"" + uid + "\",\"OK\",\"" +
                             FormatTime(ProcessingTimeMs(uint16_t(n - 1))) + "\"";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("\r\n\"" + std::to_string(count) + "\","), std::string::npos);
  EXPECT_EQ(text.find("\r\n\"" + std::to_string(count + 1) + "\","), std::string::npos);
}

}  // namespace
