/*
 * Turns a run's settings and measurement store into a ReportModel and the model into quoted CSV.
 * ReportModelOf fills the head and tail sections at once but leaves the records behind callbacks
 * into the store, so they are first read when EmitCsv walks the model. EmitCsv writes head,
 * records and tail in that order and hands the text on in pieces. ReportText joins the pieces as
 * they are, while WriteReport changes the line ends and sends them to an atomic file, which it
 * commits only if the records could be read through.
 */
#include "monitor/engine/report_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/atomic_file.h"
#include "base/csv_field.h"
#include "base/path_join.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/record_columns.h"
#include "protocol/commands.h"

namespace {

// The reference points into `part`, and the next Section call on the same vector may move its
// elements. A section's rows therefore have to be finished before the next section is opened,
// which is why ReportModelOf assigns `out` anew each time.
ReportSection& Section(std::vector<ReportSection>& part, const char* name) {
  part.push_back(ReportSection{name, {}});
  return part.back();
}

void Line(ReportSection& section, const std::string& key, const std::string& value) {
  section.rows.push_back({key, value});
}

// A value outside [0, count) gives an empty field instead of the text of some unrelated id. The
// texts of one setting have to lie on consecutive ids from `id` on.
std::string Text(int id, int offset, int count) {
  return offset >= 0 && offset < count ? LoadText(id + offset) : std::string();
}

// Any value other than 0 counts as on; its text has to be the id right after kOff.
std::string OnOff(int value) { return LoadText(str::kOff + (value != 0 ? 1 : 0)); }

void BlockSection(ReportSection& out, const BlockCommandSettings& s) {
  Line(out, "ENABLE", OnOff(s.enable));
  Line(out, "CMD", Text(str::kStdSingle, s.cmd, 3));
  Line(out, "START", std::to_string(s.Start()));
  // The lines depend on the command: cmd 0 has neither BLOCKS nor BLK_PER_CMD, cmd 1 has BLOCKS
  // alone and cmd 2 has both.
  if (s.cmd == 1 || s.cmd == 2) Line(out, "BLOCKS", std::to_string(s.Blocks()));
  if (s.cmd == 2) Line(out, "BLK_PER_CMD", std::to_string(s.cmdBlock));
  Line(out, "TIMEOUT", std::to_string(s.timeout));
  Line(out, "BYTES_PER_CMD", std::to_string(s.byte));
}

std::vector<std::string> RatingRow(const char* command, const MeasurementStore& store, int k) {
  const std::array<std::string, 3> f = store.RatingFields(k);
  return {command, f[0], f[1], f[2]};
}

}  // namespace

// std::localtime hands out a buffer that later calls overwrite, so the result is copied. A time it
// cannot convert gives a zeroed std::tm.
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
  // The stem is the name without the four characters of ".csv", so a name S.csv that is taken
  // leads to S_2.csv, then S_3.csv.
  const std::string stem = name.substr(0, name.size() - 4);
  std::string path = JoinPath(folder, name);
  std::error_code ec;
  // The error_code overload does not throw: when the check itself fails, exists gives false and
  // the loop ends with the path it has. The path is only looked up, not reserved, so another
  // writer could still create that file before it is opened.
  for (int n = 2; std::filesystem::exists(PathFromUtf8(path), ec); ++n) {
    path = JoinPath(folder, stem + "_" + std::to_string(n) + ".csv");
  }
  return path;
}

// Both pointers in `data` have to be set, since they are dereferenced unchecked. The head and the
// tail hold copies of the texts, but the callbacks keep a reference to the store.
ReportModel ReportModelOf(const ReportData& data, const std::tm& when) {
  const MonitorSettings& s = *data.settings;
  const MeasurementStore& store = *data.store;
  ReportModel model;
  char date[32];
  std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &when);

  std::vector<ReportSection>& head = model.head;
  ReportSection* out = &Section(head, "CREATE");
  Line(*out, "DATE", date);
  Line(*out, "MONITOR", data.versionText);
  out = &Section(head, "RS485");
  Line(*out, "PORT", s.name);
  out = &Section(head, "MODULE");
  Line(*out, "DEV_ID", std::to_string(s.id));
  Line(*out, "FIRMWARE", data.firmwareText);
  out = &Section(head, "UART");
  Line(*out, "SPEED", std::to_string(s.speed));
  Line(*out, "DATA", std::to_string(s.data) + "-BIT");
  Line(*out, "PARITY", Text(str::kParityNone, s.parity, 3));
  Line(*out, "STOP", s.stop == 2 ? "2-BIT" : "1-BIT");
  out = &Section(head, "RF_SETTING");
  Line(*out, "RX_INPUT_AUTO", OnOff(s.rxInputAuto));
  Line(*out, "RX_INPUT_SEL", LoadText(str::kRxIn1 + (s.rxInput != 0 ? 1 : 0)));
  Line(*out, "PROTOCOL", Text(str::kProtocolName0, s.protocol, 8));
  // The selection read from the device is reported only when the receiver input is chosen
  // automatically.
  if (s.rxInputAuto != 0) Line(*out, "RSSI_RPT_SEL", std::to_string(data.rssiSelection));
  out = &Section(head, "CMD_COMMON");
  Line(*out, "SUB_CARRIER", LoadText(str::kSingle + (s.subCarrier != 0 ? 1 : 0)));
  Line(*out, "DATA_RATE", LoadText(str::kLow + (s.dataRate != 0 ? 1 : 0)));
  Line(*out, "OPTION_WRITE", LoadText(str::kOffMixed + (s.optionWrite != 0 ? 1 : 0)));
  Line(*out, "BLOCK_SIZE", std::to_string(s.blockByte));
  BlockSection(Section(head, "CMD_WRITE"), s.write);
  out = &Section(head, "CMD_READ");
  BlockSection(*out, s.read);
  Line(*out, "VERIFY", OnOff(s.readVerify));
  out = &Section(head, "CMD_INVENTORY");
  Line(*out, "TIMEOUT", std::to_string(s.inventoryTimeout));
  out = &Section(head, "TEST");
  Line(*out, "COUNT", std::to_string(data.testCount));

  std::vector<RecordColumn> columns = RecordColumns(data.aux);
  // The header names are taken before `columns` is moved into the callback below; after that move
  // the vector here can no longer be relied on. Header and rows come from the same list, so their
  // fields stay in step.
  for (const RecordColumn& c : columns) model.recordHeader.push_back(c.name);
  model.forEachRecord = [&store, columns = std::move(columns)](const ReportRowVisitor& visit) {
    // One row is reused for every record, so a visitor that wants to keep a row has to copy it.
    // The record number starts at 1 and begins again each time the records are walked.
    std::vector<std::string> row(columns.size());
    std::size_t number = 0;
    return store.Records().ForEach([&](const CycleRecord& r) {
      ++number;
      for (std::size_t i = 0; i < columns.size(); ++i) row[i] = ColumnText(columns[i], r, number);
      visit(row);
    });
  };

  std::vector<ReportSection>& tail = model.tail;
  out = &Section(tail, "REPORT_TIME");
  // Rows of more than two fields bypass Line, which only writes a key and one value. The first row
  // of each summary table holds its column names, followed by one row per command in the order of
  // kCommandNames.
  out->rows.push_back({"COMMAND", "AVERAGE", "SIGMA", "3_SIGMA"});
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out->rows.push_back({kCommandNames[k], t.timeAverage, t.timeDeviation, t.timeDeviation3});
  }
  out = &Section(tail, "REPORT_RSSI");
  out->rows.push_back({"COMMAND", "AVERAGE", "SIGMA"});
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out->rows.push_back({kCommandNames[k], t.rssiAverage, t.rssiDeviation});
  }
  out = &Section(tail, "REPORT_RATING");
  out->rows.push_back({"COMMAND", "PASS", "EXEC", "RATIO"});
  for (int k = 0; k < kCommandCount; ++k) {
    out->rows.push_back(RatingRow(kCommandNames[k], store, k));
  }
  out = &Section(tail, "REPORT_TEST");
  Line(*out, "ELAPSED_TIME", "<" + store.ElapsedText() + ">");

  model.records = store.Records().size();
  // The figures carry the statistics as numbers, beside the formatted texts in the tail. Like
  // forEachRecord, forEachCycle reads the store afresh at each call.
  ReportFigures& figures = model.figures.emplace();
  figures.forEachCycle = [&store](const ReportFigures::CycleVisitor& visit) {
    return store.Records().ForEach(visit);
  };
  for (int k = 0; k < kCommandCount; ++k) {
    const RunningStats& t = store.TimeStats(k);
    figures.time[k] = {t.count, t.Average(), t.Deviation()};
    figures.verdict[k] = VerdictFiguresOf(store, CommandEnabled(s, k), k);
  }
  return model;
}

namespace {

constexpr std::size_t kChunk = 1 << 16;

// The values that come from outside the program: the port name the user gave and the firmware
// text the device sent. Everything else in a report is the program's own numbers and words.
constexpr struct {
  const char* section;
  const char* key;
} kOutsideTexts[] = {{"RS485", "PORT"}, {"MODULE", "FIRMWARE"}};

// Section and key have to match together: PORT counts only under RS485 and FIRMWARE only under
// MODULE. A new text from outside the program needs its entry in kOutsideTexts, or CsvRow quotes
// it as the program's own.
bool IsOutsideText(const std::string& section, const std::vector<std::string>& row) {
  for (const auto& t : kOutsideTexts) {
    if (section == t.section && !row.empty() && row[0] == t.key) return true;
  }
  return false;
}

// Even in a row marked as outside, the first field is the program's own key, so only the fields
// after it are quoted as kOutside.
void CsvRow(std::string& out, const std::vector<std::string>& row, bool outsideValue = false) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvQuotedField(row[i], outsideValue && i > 0 ? CsvText::kOutside : CsvText::kOwn);
  }
  out += '\n';
}

void CsvSections(std::string& out, const std::vector<ReportSection>& sections) {
  for (const ReportSection& section : sections) {
    out += CsvQuotedField("[" + section.name + "]") + "\n";
    for (const std::vector<std::string>& row : section.rows) {
      CsvRow(out, row, IsOutsideText(section.name, row));
    }
    // Each section ends with an empty line, which separates it from the next section's name;
    // EmitCsv does the same after the records.
    out += '\n';
  }
}

// The report as "\n"-ended text, handed to `flush` in pieces of about kChunk characters so that a
// long run's report is never held whole. False when stored records could not be read back.
bool EmitCsv(const ReportModel& model, const std::function<void(std::string&)>& flush) {
  std::string out;
  // A piece is flushed after the row that takes it to kChunk or beyond, so it may exceed 65536
  // characters by part of a row. The double reserve leaves room for that without growing.
  out.reserve(2 * kChunk);
  CsvSections(out, model.head);
  out += CsvQuotedField(std::string("[") + kRecordSection + "]") + "\n";
  CsvRow(out, model.recordHeader);
  // A model without a record callback counts as read. When reading fails, the rows so far and the
  // tail are still handed on, so a caller has to look at the result to know whether the text is
  // complete.
  const bool recordsRead = !model.forEachRecord || model.forEachRecord([&](const auto& row) {
    CsvRow(out, row);
    if (out.size() >= kChunk) {
      flush(out);
      out.clear();
    }
  });
  out += '\n';
  CsvSections(out, model.tail);
  flush(out);
  return recordsRead;
}

}  // namespace

std::string ReportText(const ReportData& data, const std::tm& when) {
  std::string text;
  EmitCsv(ReportModelOf(data, when), [&](std::string& piece) { text += piece; });
  return text;
}

bool WriteReport(const std::string& path, const std::tm& when, const ReportData& data) {
  AtomicFileWriter file(path);
  if (!file.ok()) return false;
  std::string bytes;
  // Holds a piece together with the '\r' added to each line; the buffer is cleared and reused for
  // every piece.
  bytes.reserve(2 * kChunk + kChunk / 4);
  const bool complete = EmitCsv(ReportModelOf(data, when), [&](std::string& piece) {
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
