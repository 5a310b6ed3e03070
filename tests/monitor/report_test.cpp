#include <gtest/gtest.h>

#include "resources/string_tables.h"
#include "run_fixture.h"

namespace {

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

  std::string Report() {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    const std::string path = folder.File("r.csv");
    EXPECT_TRUE(seq.WriteReportTo(path, when));
    return ReadText(path);
  }

  TempFolder folder;
  int inventories = 0;
};

const char kHead[] =
    "\"[CREATE]\"\n"
    "\"DATE\",\"2026/01/02 03:04:05\"\n"
    "\"MONITOR\",\"1.27\"\n"
    "\n"
    "\"[RS485]\"\n"
    "\"PORT\",\"COM3\"\n"
    "\n"
    "\"[MODULE]\"\n"
    "\"DEV_ID\",\"0\"\n"
    "\"FIRMWARE\",\"FW1\"\n"
    "\n";

std::string Tail(const std::string& elapsed) {
  return "\"[REPORT_TIME]\"\n"
         "\"COMMAND\",\"AVERAGE\",\"SIGMA\",\"3_SIGMA\"\n"
         "\"INVENTORY\",\"3.906\",\"0.000\",\"0.000\"\n"
         "\"WRITE\",\"3.906\",\"0.000\",\"0.000\"\n"
         "\"READ\",\"3.906\",\"0.000\",\"0.000\"\n"
         "\n"
         "\"[REPORT_RSSI]\"\n"
         "\"COMMAND\",\"AVERAGE\",\"SIGMA\"\n"
         "\"INVENTORY\",\"170.00\",\"0.00\"\n"
         "\"WRITE\",\"170.00\",\"0.00\"\n"
         "\"READ\",\"170.00\",\"0.00\"\n"
         "\n"
         "\"[REPORT_RATING]\"\n"
         "\"COMMAND\",\"PASS\",\"EXEC\",\"RATIO\"\n"
         "\"INVENTORY\",\"1\",\"2\",\"50\"\n"
         "\"WRITE\",\"1\",\"2\",\"50\"\n"
         "\"READ\",\"1\",\"2\",\"50\"\n"
         "\n"
         "\"[REPORT_TEST]\"\n"
         "\"ELAPSED_TIME\",\"<" +
         elapsed + ">\"\n\n";
}

TEST_F(ReportTest, DefaultSettingsWithoutAux) {
  settings.name = "COM3";
  ScriptDevice(8);
  Run("2");
  ASSERT_EQ(seq.RunState(), kStateFinished);
  const std::string expected =
      std::string(kHead) +
      "\"[UART]\"\n"
      "\"SPEED\",\"115200\"\n"
      "\"DATA\",\"8-BIT\"\n"
      "\"PARITY\",\"NONE\"\n"
      "\"STOP\",\"1-BIT\"\n"
      "\n"
      "\"[RF_SETTING]\"\n"
      "\"RX_INPUT_AUTO\",\"OFF\"\n"
      "\"RX_INPUT_SEL\",\"RX_IN1\"\n"
      "\"PROTOCOL\",\"ISO15693_HIGH_SINGLE_1_OF_4\"\n"
      "\n"
      "\"[CMD_COMMON]\"\n"
      "\"SUB_CARRIER\",\"Single\"\n"
      "\"DATA_RATE\",\"High\"\n"
      "\"OPTION_WRITE\",\"Off\"\n"
      "\"BLOCK_SIZE\",\"8\"\n"
      "\n"
      "\"[CMD_WRITE]\"\n"
      "\"ENABLE\",\"ON\"\n"
      "\"CMD\",\"STD_SINGLE\"\n"
      "\"START\",\"0\"\n"
      "\"TIMEOUT\",\"5000\"\n"
      "\"BYTES_PER_CMD\",\"8\"\n"
      "\n"
      "\"[CMD_READ]\"\n"
      "\"ENABLE\",\"ON\"\n"
      "\"CMD\",\"STD_SINGLE\"\n"
      "\"START\",\"0\"\n"
      "\"TIMEOUT\",\"5000\"\n"
      "\"BYTES_PER_CMD\",\"8\"\n"
      "\"VERIFY\",\"OFF\"\n"
      "\n"
      "\"[CMD_INVENTORY]\"\n"
      "\"TIMEOUT\",\"200\"\n"
      "\n"
      "\"[TEST]\"\n"
      "\"COUNT\",\"2\"\n"
      "\n"
      "\"[REPORT_EACH]\"\n"
      "\"DATA_NO\",\"UID\",\"I_RESULT\",\"I_TIME\",\"I_RSSI\",\"I_RX_INP\",\"W_RESULT\",\"W_TIME\","
      "\"W_RSSI\",\"W_RX_INP\",\"R_RESULT\",\"R_TIME\",\"R_RSSI\",\"R_RX_INP\"\n"
      "\"1\",\"E007015010203040\",\"OK\",\"3.906\",\"170\",\"IN1\",\"OK\",\"3.906\",\"170\","
      "\"IN1\","
      "\"OK\",\"3.906\",\"170\",\"IN1\"\n"
      "\"2\",\"\",\"NG\",\"3.906\",\"170\",\"IN1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
      "\n" +
      Tail(seq.Store().ElapsedText());
  EXPECT_EQ(Report(), Crlf(expected));
}

TEST_F(ReportTest, OtherSettingsWithAux) {
  settings.name = "COM3";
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
  debug.aux = 1;
  ScriptDevice(24);
  Run("2");
  ASSERT_EQ(seq.RunState(), kStateFinished);
  const std::string expected =
      std::string(kHead) +
      "\"[UART]\"\n"
      "\"SPEED\",\"115200\"\n"
      "\"DATA\",\"7-BIT\"\n"
      "\"PARITY\",\"EVEN\"\n"
      "\"STOP\",\"2-BIT\"\n"
      "\n"
      "\"[RF_SETTING]\"\n"
      "\"RX_INPUT_AUTO\",\"ON\"\n"
      "\"RX_INPUT_SEL\",\"RX_IN2\"\n"
      "\"PROTOCOL\",\"ISO15693_HIGH_DOUBLE_1_OF_256\"\n"
      "\"RSSI_RPT_SEL\",\"1\"\n"
      "\n"
      "\"[CMD_COMMON]\"\n"
      "\"SUB_CARRIER\",\"Double\"\n"
      "\"DATA_RATE\",\"Low\"\n"
      "\"OPTION_WRITE\",\"On\"\n"
      "\"BLOCK_SIZE\",\"8\"\n"
      "\n"
      "\"[CMD_WRITE]\"\n"
      "\"ENABLE\",\"ON\"\n"
      "\"CMD\",\"STD_MULTI\"\n"
      "\"START\",\"4\"\n"
      "\"BLOCKS\",\"2\"\n"
      "\"TIMEOUT\",\"5000\"\n"
      "\"BYTES_PER_CMD\",\"16\"\n"
      "\n"
      "\"[CMD_READ]\"\n"
      "\"ENABLE\",\"ON\"\n"
      "\"CMD\",\"EXTEND\"\n"
      "\"START\",\"5\"\n"
      "\"BLOCKS\",\"3\"\n"
      "\"BLK_PER_CMD\",\"1\"\n"
      "\"TIMEOUT\",\"700\"\n"
      "\"BYTES_PER_CMD\",\"24\"\n"
      "\"VERIFY\",\"OFF\"\n"
      "\n"
      "\"[CMD_INVENTORY]\"\n"
      "\"TIMEOUT\",\"-5\"\n"
      "\n"
      "\"[TEST]\"\n"
      "\"COUNT\",\"2\"\n"
      "\n"
      "\"[REPORT_EACH]\"\n"
      "\"DATA_NO\",\"UID\",\"I_RESULT\",\"I_TIME\",\"I_RSSI\",\"I_RX_INP\",\"I_RSSI_M\",\"I_RSSI_"
      "A\","
      "\"W_RESULT\",\"W_TIME\",\"W_RSSI\",\"W_RX_INP\",\"W_RSSI_M\",\"W_RSSI_A\",\"R_RESULT\","
      "\"R_TIME\",\"R_RSSI\",\"R_RX_INP\",\"R_RSSI_M\",\"R_RSSI_A\"\n"
      "\"1\",\"E007015010203040\",\"OK\",\"3.906\",\"170\",\"IN1\",\"160\",\"165\",\"OK\",\"3."
      "906\","
      "\"170\",\"IN1\",\"160\",\"165\",\"OK\",\"3.906\",\"170\",\"IN1\",\"160\",\"165\"\n"
      "\"2\",\"\",\"NG\",\"3.906\",\"170\",\"IN1\",\"160\",\"165\",\"\",\"\",\"\",\"\",\"\",\"\","
      "\"\",\"\",\"\",\"\",\"\",\"\"\n"
      "\n" +
      Tail(seq.Store().ElapsedText());
  EXPECT_EQ(Report(), Crlf(expected));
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
    ASSERT_TRUE(loop.RunUntil([&] { return seq.RunState() == kStatePaused; }, 60000000));
    running += host.Now() - from;
    loop.RunFor(60000000);
    from = host.Now();
    seq.OnButton(ctl::kStart);
  }
  RunOn();
  ASSERT_EQ(seq.RunState(), kStateFinished);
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
                             FormatTime(TimeOfUnits(uint16_t(n - 1))) + "\"";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("\r\n\"" + std::to_string(count) + "\","), std::string::npos);
  EXPECT_EQ(text.find("\r\n\"" + std::to_string(count + 1) + "\","), std::string::npos);
}

}  // namespace
