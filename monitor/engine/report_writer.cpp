#include "monitor/engine/report_writer.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/atomic_file.h"
#include "base/path_join.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "monitor/engine/control_ids.h"
#include "protocol/commands.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void Line(std::string& out, const std::string& key, const std::string& value) {
  out += Quoted(key) + "," + Quoted(value) + "\n";
}

void Section(std::string& out, const char* name) {
  out += Quoted(std::string("[") + name + "]") + "\n";
}

std::string Text(int id, int offset, int count) {
  return offset >= 0 && offset < count ? LoadText(id + offset) : std::string();
}

std::string OnOff(int value) { return LoadText(str::kOff + (value != 0 ? 1 : 0)); }

void BlockSection(std::string& out, const BlockCommandSettings& s) {
  Line(out, "ENABLE", OnOff(s.enable));
  Line(out, "CMD", Text(str::kStdSingle, s.cmd, 3));
  Line(out, "START", std::to_string(s.Start()));
  if (s.cmd == 1 || s.cmd == 2) Line(out, "BLOCKS", std::to_string(s.Blocks()));
  if (s.cmd == 2) Line(out, "BLK_PER_CMD", std::to_string(s.cmdBlock));
  Line(out, "TIMEOUT", std::to_string(s.timeout));
  Line(out, "BYTES_PER_CMD", std::to_string(s.byte));
}

// "7/10" and "70％" give 7, 10 and 70.
void RatingLine(std::string& out, const char* command, const MeasurementStore::DisplayTexts& t) {
  const std::size_t slash = t.counts.find('/');
  const std::string pass = t.counts.substr(0, slash);
  const std::string exec = slash == std::string::npos ? std::string() : t.counts.substr(slash + 1);
  const std::string ratio = t.ratio.substr(0, t.ratio.find("％"));
  out += Quoted(command) + "," + Quoted(pass) + "," + Quoted(exec) + "," + Quoted(ratio) + "\n";
}

constexpr const char* kCommandNames[kCommandCount] = {"INVENTORY", "WRITE", "READ"};

}  // namespace

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  if (const std::tm* local = std::localtime(&t)) result = *local;
  return result;
}

std::string ReportFileName(const std::tm& when) {
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%d%H%M%S.csv", &when);
  return name;
}

std::string UnusedReportPath(const std::string& folder, const std::tm& when) {
  const std::string name = ReportFileName(when);
  const std::string stem = name.substr(0, name.size() - 4);
  std::string path = JoinPath(folder, name);
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(PathFromUtf8(path), ec); ++n) {
    path = JoinPath(folder, stem + "_" + std::to_string(n) + ".csv");
  }
  return path;
}

namespace {

constexpr std::size_t kChunk = 1 << 16;

// The report as "\n"-ended text, handed to `flush` in pieces of about kChunk characters so that a
// long run's report is never held whole. False when stored records could not be read back.
bool EmitReport(const ReportData& data, const std::tm& when,
                const std::function<void(std::string&)>& flush) {
  const MonitorSettings& s = *data.settings;
  const MeasurementStore& store = *data.store;
  std::string out;
  out.reserve(2 * kChunk);
  char date[32];
  std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &when);

  Section(out, "CREATE");
  Line(out, "DATE", date);
  Line(out, "MONITOR", data.versionText);
  out += "\n";
  Section(out, "RS485");
  Line(out, "PORT", s.name);
  out += "\n";
  Section(out, "MODULE");
  Line(out, "DEV_ID", std::to_string(s.id));
  Line(out, "FIRMWARE", data.firmwareText);
  out += "\n";
  Section(out, "UART");
  Line(out, "SPEED", std::to_string(s.speed));
  Line(out, "DATA", std::to_string(s.data) + "-BIT");
  Line(out, "PARITY", Text(str::kParityNone, s.parity, 3));
  Line(out, "STOP", s.stop == 2 ? "2-BIT" : "1-BIT");
  out += "\n";
  Section(out, "RF_SETTING");
  Line(out, "RX_INPUT_AUTO", OnOff(s.rxInputAuto));
  Line(out, "RX_INPUT_SEL", LoadText(str::kRxIn1 + (s.rxInput != 0 ? 1 : 0)));
  Line(out, "PROTOCOL", Text(str::kProtocolName0, s.protocol, 8));
  if (s.rxInputAuto != 0) Line(out, "RSSI_RPT_SEL", std::to_string(data.rssiSelection));
  out += "\n";
  Section(out, "CMD_COMMON");
  Line(out, "SUB_CARRIER", LoadText(str::kSingle + (s.subCarrier != 0 ? 1 : 0)));
  Line(out, "DATA_RATE", LoadText(str::kLow + (s.dataRate != 0 ? 1 : 0)));
  Line(out, "OPTION_WRITE", LoadText(str::kOffMixed + (s.optionWrite != 0 ? 1 : 0)));
  Line(out, "BLOCK_SIZE", std::to_string(s.blockByte));
  out += "\n";
  Section(out, "CMD_WRITE");
  BlockSection(out, s.write);
  out += "\n";
  Section(out, "CMD_READ");
  BlockSection(out, s.read);
  Line(out, "VERIFY", OnOff(s.readVerify));
  out += "\n";
  Section(out, "CMD_INVENTORY");
  Line(out, "TIMEOUT", std::to_string(s.inventoryTimeout));
  out += "\n";
  Section(out, "TEST");
  Line(out, "COUNT", std::to_string(data.testCount));
  out += "\n";

  Section(out, "REPORT_EACH");
  static constexpr const char* kFields[] = {"RESULT", "TIME", "RSSI", "RX_INP", "RSSI_M", "RSSI_A"};
  const int perCommand = data.aux ? 6 : 4;
  out += Quoted("DATA_NO") + "," + Quoted("UID");
  for (const char* prefix : {"I_", "W_", "R_"}) {
    for (int j = 0; j < perCommand; ++j) out += "," + Quoted(std::string(prefix) + kFields[j]);
  }
  out += "\n";
  int number = 0;
  const bool recordsRead = store.Records().ForEach([&](const CycleRecord& r) {
    out += Quoted(std::to_string(++number)) + "," + Quoted(r.Field(0));
    for (int k = 0; k < kCommandCount; ++k) {
      for (int j = 0; j < perCommand; ++j) out += "," + Quoted(r.Field(1 + 6 * k + j));
    }
    out += "\n";
    if (out.size() >= kChunk) {
      flush(out);
      out.clear();
    }
  });
  out += "\n";

  Section(out, "REPORT_TIME");
  out += "\"COMMAND\",\"AVERAGE\",\"SIGMA\",\"3_SIGMA\"\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out += Quoted(kCommandNames[k]) + "," + Quoted(t.timeAverage) + "," + Quoted(t.timeDeviation) +
           "," + Quoted(t.timeDeviation3) + "\n";
  }
  out += "\n";
  Section(out, "REPORT_RSSI");
  out += "\"COMMAND\",\"AVERAGE\",\"SIGMA\"\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out += Quoted(kCommandNames[k]) + "," + Quoted(t.rssiAverage) + "," + Quoted(t.rssiDeviation) +
           "\n";
  }
  out += "\n";
  Section(out, "REPORT_RATING");
  out += "\"COMMAND\",\"PASS\",\"EXEC\",\"RATIO\"\n";
  for (int k = 0; k < kCommandCount; ++k) RatingLine(out, kCommandNames[k], store.Texts(k));
  out += "\n";
  Section(out, "REPORT_TEST");
  Line(out, "ELAPSED_TIME", "<" + store.ElapsedText() + ">");
  out += "\n";
  flush(out);
  return recordsRead;
}

}  // namespace

std::string ReportText(const ReportData& data, const std::tm& when) {
  std::string text;
  EmitReport(data, when, [&](std::string& piece) { text += piece; });
  return text;
}

bool WriteReport(const std::string& path, const std::tm& when, const ReportData& data) {
  AtomicFileWriter file(path);
  if (!file.ok()) return false;
  std::string bytes;
  bytes.reserve(2 * kChunk + kChunk / 4);
  const bool complete = EmitReport(data, when, [&](std::string& piece) {
    bytes.clear();
    for (char c : piece) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    file.Write(bytes);
  });
  // A report without all its records is not written at all: the earlier file stays.
  return complete && file.Commit();
}
