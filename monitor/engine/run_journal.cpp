/*
 * Keeps a run on disk as it happens, one JSON object per line, and rebuilds the report's data from
 * such a file. RunJournal needs Create first and then RunStarted, because recovery refuses a
 * journal that does not begin with its run line; all its lines go through Line, which stops for
 * good at the first failed append. RecoveredRun reads the lines in order and replays each cycle
 * into its own MeasurementStore, so its ReportData can be used like that of a live run. Writer and
 * reader share the keys of the record columns and the command letters, which have to change
 * together. JournalEnded looks only at the last line to tell a finished run from one that was cut
 * off.
 */
#include "monitor/engine/run_journal.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>

#include "base/path_join.h"
#include "base/profile_file.h"
#include "base/utf8_path.h"
#include "monitor/engine/json_text.h"
#include "monitor/engine/record_columns.h"
#include "monitor/engine/sequencer.h"
#include "protocol/commands.h"

namespace {

// Written into the run line; Apply refuses a journal whose format is higher than this.
constexpr int kFormat = 1;
// The disk is synced at most this often; every line reaches the system at once all the same.
constexpr int64_t kSyncPeriodMs = 1000;

std::string Int(int64_t v) { return std::to_string(v); }

// The leading comma means it can only follow an earlier member of the object. `json` is inserted
// as it stands, so texts have to pass through JsonQuoted first.
std::string Member(const char* key, const std::string& json) {
  return std::string(",\"") + key + "\":" + json;
}

// Appends `,"key":` to `out`.
void Key(std::string& out, const char* key) {
  out += ",\"";
  out += key;
  out += "\":";
}

// CycleEnded and Apply both take a column's key from the column table, so what is written under a
// key is read back under the same one.
const char* Key(RecordField f) { return ColumnOf(f).journalKey; }

// Appends a command's object of a cycle line to `out`, built in place as it is written on every
// cycle: the values of its record columns (the result always, null when it did not run; the
// others as measured), the time in ms beside its units and the round trip after it, and the
// cause of an NG.
void AppendCommand(std::string& out, const CycleRecord::Command& c, const CycleDetail::Command& d) {
  out += '{';
  for (const CommandColumn& column : kCommandColumns) {
    if (column.field == RecordField::kResult) {
      // The result is written without a leading comma, whereas Key puts one before every other
      // member. The result column therefore has to come first in kCommandColumns for the object to
      // be valid JSON.
      out += '"';
      out += column.journalKey;
      out += "\":";
      out += column.measured(c) ? JsonQuoted(column.text(c)) : "null";
      continue;
    }
    if (column.measured(c)) {
      Key(out, column.journalKey);
      out += Int(column.raw(c));
    }
    // The members below belong to the time column alone, so they appear once per command. On
    // recovery the time is taken from the raw units, not from time_ms.
    if (column.field != RecordField::kTime) continue;
    if (column.measured(c)) {
      Key(out, "time_ms");
      out += JsonNumber(column.value(c));
    }
    // A negative round trip means there is none. It is checked apart from the measured time, so
    // either can be written without the other.
    if (d.roundTripUs >= 0) {
      Key(out, "round_trip_ms");
      out += JsonNumber(d.roundTripUs / 1000.0);
    }
  }
  if (!d.cause.empty()) {
    Key(out, "cause");
    out += JsonQuoted(d.cause);
  }
  out += '}';
}

std::string SettingsText(const MonitorSettings& settings, int testCount) {
  // Works on a copy so that the test count of this run can replace the one in the settings without
  // changing the caller's. Apply reads the text back through ProfileDocument::Parse.
  MonitorSettings s = settings;
  s.testCount = testCount;
  ProfileDocument doc;
  WriteSettingsKeys(s, kMinSettingsVersion, doc);
  return doc.Serialize();
}

}  // namespace

RunJournal::RunJournal()
    : steadyMs([] {
        // The steady clock does not jump when the system time is set, so the sync period in Line
        // keeps its length.
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
      }) {}

// When the file cannot be opened the journal stays unhealthy: Line then drops everything, and the
// run's later calls need no check of their own.
bool RunJournal::Create(const std::string& path) {
  path_ = path;
  std::string why;
  healthy_ = file_.Open(path, LockedAppend::How::kNew, why) == AppendResult::kDone;
  lastSyncMs_ = steadyMs();
  unsynced_ = false;
  return healthy_;
}

void RunJournal::Line(std::string json) {
  // After one failed append nothing more is written, so no complete line can follow a damaged one.
  // RecoveredRun::Read accepts an unreadable line only at the very end of the file.
  if (!healthy_) return;
  json += '\n';
  std::string why;
  if (!file_.Append(json, why)) {
    healthy_ = false;
    return;
  }
  unsynced_ = true;
  const int64_t now = steadyMs();
  // No timer is involved; the period is checked only when a line is written. After a sync at 5000
  // ms, a line at 5400 is just appended and one at 6100 syncs both. Lines still waiting are synced
  // by Ended or Close.
  if (now - lastSyncMs_ >= kSyncPeriodMs) {
    file_.Sync();
    lastSyncMs_ = now;
    unsynced_ = false;
  }
}

// Has to be the first line of the journal, and may come only once. It carries the settings, test
// count and aux flag that recovery needs before any cycle can be replayed.
void RunJournal::RunStarted(const TestSequencer& seq) {
  const ReportData data = seq.Report();
  Line("{\"type\":\"run\"" + Member("format", Int(kFormat)) +
       Member("start", JsonQuoted(IsoLocalTime(seq.wallClockMs()))) +
       Member("version", JsonQuoted(data.versionText)) + Member("test_count", Int(data.testCount)) +
       Member("aux", data.aux ? "true" : "false") +
       Member("settings", JsonQuoted(SettingsText(*data.settings, data.testCount))) + "}");
}

void RunJournal::Prepared(const TestSequencer& seq) {
  Line("{\"type\":\"device\"" + Member("firmware", JsonQuoted(seq.FirmwareText())) +
       Member("rssi_selection", Int(seq.RssiSelection())) + "}");
}

void RunJournal::CycleEnded(const TestSequencer& seq, const CycleRecord& record,
                            const CycleDetail& detail) {
  std::string line;
  line.reserve(512);
  line += "{\"type\":\"cycle\"";
  Key(line, "n");
  // Apply does not read this number: it counts the cycles anew as it replays them.
  line += Int(seq.Store().CyclesDone());
  Key(line, "start");
  line += JsonQuoted(IsoLocalTime(detail.wallStartMs));
  Key(line, "elapsed_ms");
  line += Int(detail.elapsedMs);
  Key(line, "uid");
  line += record.hasUid ? JsonQuoted(record.Field(0)) : "null";
  for (int k = 0; k < kCommandCount; ++k) {
    // A command that did not run and has no cause is left out, and Apply takes a missing command
    // as kNone. One with a cause is written with a null result, which reads back as kNone too.
    if (record.cmd[k].result == CmdResult::kNone && detail.cmd[k].cause.empty()) continue;
    Key(line, kCommandLetters[k]);
    AppendCommand(line, record.cmd[k], detail.cmd[k]);
  }
  line += '}';
  Line(std::move(line));
}

// Marks the point where recovery empties its store, so only cycles written after the last batch
// line end up in the recovered report.
void RunJournal::BatchReported(const TestSequencer&, const std::string& path) {
  Line("{\"type\":\"batch\"" + Member("report", JsonQuoted(path)) + "}");
}

// Written when the port is lost, with PortGapEnded adding a line once the gap is over, so a run
// that stops in between still shows the loss. Recovery passes over both lines.
void RunJournal::PortLost(const TestSequencer&, const PortGap& gap) {
  Line("{\"type\":\"port-lost\"" + Member("start", JsonQuoted(IsoLocalTime(gap.startWallMs))) +
       Member("port", JsonQuoted(gap.lostPort)) + Member("reason", JsonQuoted(gap.reason)) +
       Member("cycles", Int(gap.cyclesDone)) + "}");
}

void RunJournal::PortGapEnded(const TestSequencer&, const PortGap& gap) {
  Line(
      "{\"type\":\"gap\"" + Member("start", JsonQuoted(IsoLocalTime(gap.startWallMs))) +
      Member("end", JsonQuoted(IsoLocalTime(gap.endWallMs))) +
      Member("lost_port", JsonQuoted(gap.lostPort)) +
      Member("returned_port", gap.Returned() ? JsonQuoted(gap.returnedPort) : std::string("null")) +
      Member("reason", JsonQuoted(gap.reason)) + Member("cycles", Int(gap.cyclesDone)) + "}");
}

void RunJournal::Ended(const std::string& reportPath) {
  Line("{\"type\":\"end\"" +
       Member("report", reportPath.empty() ? std::string("null") : JsonQuoted(reportPath)) + "}");
  // The end line is synced without waiting for the period. Clearing the flag keeps a following
  // Close from syncing again.
  if (healthy_ && unsynced_) file_.Sync();
  unsynced_ = false;
}

void RunJournal::Close() {
  if (healthy_ && unsynced_) file_.Sync();
  unsynced_ = false;
  file_.Close();
}

bool RunJournal::Remove() {
  // The file goes while it is still open, so still in use: no one takes it in between for a
  // journal left behind.
  std::error_code ec;
  // The result is false also when there was no file to remove. Whatever the outcome, the journal
  // is closed and marked unhealthy, so later lines are dropped.
  const bool removed = std::filesystem::remove(PathFromUtf8(path_), ec) && !ec;
  file_.Close();
  healthy_ = false;
  return removed;
}

std::string UnusedJournalPath(const std::string& folder, const std::tm& when) {
  char stem[32];
  std::strftime(stem, sizeof stem, "%Y%m%d%H%M%S", &when);
  std::string path = JoinPath(folder, std::string(stem) + ".journal");
  std::error_code ec;
  // As the error_code overload does not throw, a failed check counts as a free name and ends the
  // search. Later names of the same second get "_2", "_3" and so on before the extension.
  for (int n = 2; std::filesystem::exists(PathFromUtf8(path), ec); ++n) {
    path = JoinPath(folder, std::string(stem) + "_" + std::to_string(n) + ".journal");
  }
  return path;
}

// ---------------------------------------------------------------------------------------------
// Recovery.

namespace {

// A member of the wrong kind is treated like an absent one, so callers need only a null check
// before using the value.
const JsonValue* Member(const JsonValue& v, const char* key, JsonValue::Kind kind) {
  const JsonValue* m = v.Find(key);
  return m && m->kind == kind ? m : nullptr;
}

// An integer member within [lo, hi]; nothing when absent or out of range.
std::optional<int64_t> IntMember(const JsonValue& v, const char* key, int64_t lo, int64_t hi) {
  const JsonValue* m = Member(v, key, JsonValue::Kind::kNumber);
  // Looks at the number as written, so 1.5 and also 1e3 are refused even though the latter is
  // whole.
  if (!m || m->text.find_first_of(".eE") != std::string::npos) return std::nullopt;
  const double x = m->number;
  // Written as a negated test so that a NaN is refused as well. The check has to come before the
  // cast, which is undefined for a value that int64_t cannot hold.
  if (!(x >= static_cast<double>(lo) && x <= static_cast<double>(hi))) return std::nullopt;
  return static_cast<int64_t>(x);
}

std::optional<CmdResult> ResultOf(const JsonValue* v) {
  // Two outcomes must be kept apart: kNone is a command that did not run, while nothing at all
  // means a result text that is unknown, for which Apply rejects the line.
  if (!v || v->IsNull()) return CmdResult::kNone;
  if (v->kind != JsonValue::Kind::kString) return std::nullopt;
  for (CmdResult r : {CmdResult::kOk, CmdResult::kNg, CmdResult::kNgSize, CmdResult::kNgVerify}) {
    if (v->text == ResultText(r)) return r;
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The UID text (most significant byte first) as the record keeps it (least significant first).
bool ParseUid(const std::string& text, std::array<uint8_t, 8>& uid) {
  if (text.size() != 16) return false;
  for (int i = 0; i < 8; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The pairs are stored in reverse: "0102030405060708" puts 01 into uid[7] and 08 into uid[0].
    uid[7 - i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

RecoveredRun::RecoveredRun() : store_(view_) {
  // The report points at members of this same object, so it is valid only as long as the object
  // exists at this address.
  report_.settings = &settings_;
  report_.store = &store_;
}

bool RecoveredRun::Read(const std::string& path, std::string& error) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A last line without its line end is one the program was writing when it was cut off.
    const bool torn = in.eof();
    const std::optional<JsonValue> v = ParseJson(line);
    if (!v || v->kind != JsonValue::Kind::kObject) {
      // An unreadable last line without its line end is dropped and the cycles before it are kept.
      // If only the line end is missing the object still parses and is applied. Anywhere else an
      // unreadable line, even an empty one, fails the whole read.
      if (torn) break;
      error = path + ": line " + std::to_string(number) + " is not a journal line";
      return false;
    }
    if (!Apply(*v, error)) {
      error = path + ": line " + std::to_string(number) + ": " + error;
      return false;
    }
  }
  // Reached by an empty file, or by one whose only line was torn.
  if (!started_) {
    error = path + ": not a journal of a monitoring run (no run line)";
    return false;
  }
  return true;
}

bool RecoveredRun::Apply(const JsonValue& v, std::string& error) {
  const JsonValue* type = Member(v, "type", JsonValue::Kind::kString);
  if (!type) {
    error = "no type";
    return false;
  }
  if (!started_ && type->text != "run") {
    error = "not a journal of a monitoring run (it does not begin with its run line)";
    return false;
  }
  if (type->text == "run") {
    if (started_) {
      error = "a second run line";
      return false;
    }
    const std::optional<int64_t> format = IntMember(v, "format", 1, 1000);
    const JsonValue* settings = Member(v, "settings", JsonValue::Kind::kString);
    const std::optional<int64_t> count = IntMember(v, "test_count", 0, 1 << 30);
    if (!format || *format > kFormat) {
      error = "a journal format this program does not know";
      return false;
    }
    if (!settings || !count) {
      error = "the run line lacks its settings or test count";
      return false;
    }
    // The settings have to be in place before the first cycle, because the enable flags decide
    // which commands are counted as executed.
    ReadSettingsKeys(ProfileDocument::Parse(settings->text), settings_);
    report_.testCount = static_cast<int>(*count);
    if (const JsonValue* version = Member(v, "version", JsonValue::Kind::kString)) {
      report_.versionText = version->text;
    }
    if (const JsonValue* aux = Member(v, "aux", JsonValue::Kind::kBool)) report_.aux = aux->boolean;
    if (const JsonValue* start = Member(v, "start", JsonValue::Kind::kString)) start_ = start->text;
    store_.ResetRun();
    started_ = true;
    return true;
  }
  // A later device line replaces the values of an earlier one. A missing or out-of-range member
  // leaves the value as it was.
  if (type->text == "device") {
    if (const JsonValue* fw = Member(v, "firmware", JsonValue::Kind::kString)) {
      report_.firmwareText = fw->text;
    }
    if (const std::optional<int64_t> sel = IntMember(v, "rssi_selection", 0, 255)) {
      report_.rssiSelection = static_cast<int>(*sel);
    }
    return true;
  }
  if (type->text == "batch") {
    // The batch before was reported when it ended: what remains is the batch after it.
    store_.ResetRun();
    return true;
  }
  if (type->text == "end") {
    ended_ = true;
    return true;
  }
  if (type->text != "cycle") return true;  // a later program's line: nothing of the report

  // A cycle goes into the store as the run put it there, so every figure of the report comes out
  // as the run's own: each command's result before its time and RSSI, the executions as the
  // sequencer counts them (an enabled write or read once per cycle, also when its inventory
  // failed), the samples in cycle order.
  const bool enabled[kCommandCount] = {true, settings_.write.enable != 0,
                                       settings_.read.enable != 0};
  for (int k = 0; k < kCommandCount; ++k) {
    const JsonValue* c = Member(v, kCommandLetters[k], JsonValue::Kind::kObject);
    const std::optional<CmdResult> result =
        ResultOf(c ? c->Find(Key(RecordField::kResult)) : nullptr);
    // An unknown result stops the recovery, since taking it for a pass or a failure would falsify
    // the counts.
    if (!result) {
      error = std::string("the result of ") + kCommandLetters[k] + " is none of the report's";
      return false;
    }
    // Also done for a command the line leaves out, whose result is then kNone.
    store_.SetResult(k, *result);
    if (c) {
      if (const std::optional<int64_t> units = IntMember(*c, Key(RecordField::kTime), 0, 65535)) {
        store_.RecordTime(k, static_cast<uint16_t>(*units));
      }
      // Input, RSSI_M and RSSI_A fall back to 0 when absent; the RSSI itself is checked below, so
      // a command without one records no sample at all.
      const auto byte = [&](RecordField f) {
        return static_cast<uint8_t>(IntMember(*c, Key(f), 0, 255).value_or(0));
      };
      if (IntMember(*c, Key(RecordField::kRssi), 0, 255)) {
        store_.RecordRssi(k, byte(RecordField::kRssi), byte(RecordField::kInput),
                          byte(RecordField::kRssiM), byte(RecordField::kRssiA));
      }
      if (const JsonValue* rt = Member(*c, "round_trip_ms", JsonValue::Kind::kNumber)) {
        // Back from milliseconds to whole microseconds; adding 0.5 rounds, so that 12.345 gives
        // 12345 even if the product falls just short of it.
        store_.RecordRoundTrip(k, static_cast<int64_t>(rt->number * 1000.0 + 0.5));
      }
      if (const JsonValue* cause = Member(*c, "cause", JsonValue::Kind::kString)) {
        store_.CountCause(k, cause->text);
      }
    }
    // With write enabled and the inventory failed, the line has no write object: the result is
    // kNone, and the cycle counts as one execution without a pass. The inventory is always
    // counted.
    if (enabled[k]) {
      store_.CountExecution(k, *result == CmdResult::kOk);
      store_.ShowCounts(k);
    }
  }
  if (const JsonValue* uid = Member(v, "uid", JsonValue::Kind::kString)) {
    std::array<uint8_t, 8> bytes{};
    if (!ParseUid(uid->text, bytes)) {
      error = "a UID that is not 16 hexadecimal digits";
      return false;
    }
    store_.SetUid(bytes);
  }
  // The record is stored only after the results, samples and UID of the cycle have been set, and
  // the cycle is counted after that.
  store_.StoreRecord();
  store_.CountCycle();
  if (const std::optional<int64_t> elapsed = IntMember(v, "elapsed_ms", 0, UINT32_MAX)) {
    store_.ShowElapsed(static_cast<uint32_t>(*elapsed));
  }
  return true;
}

bool JournalEnded(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The end line is short; its report path is at most a few hundred bytes.
  constexpr std::streamoff kTail = 4096;
  const std::streamoff size = in.tellg();
  // Starting at most 4096 bytes before the end keeps the check quick for a long journal: for 10000
  // bytes it reads from 5904 on. A last line longer than that would be cut at its start, fail to
  // parse and count as not ended.
  in.seekg(size > kTail ? size - kTail : 0);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A last line without its line end was cut off, so the run is not taken as ended. The final '\n'
  // is removed so that rfind finds the one before the last line.
  if (tail.empty() || tail.back() != '\n') return false;
  tail.pop_back();
  const std::size_t start = tail.rfind('\n');
  const std::optional<JsonValue> line =
      ParseJson(start == std::string::npos ? tail : tail.substr(start + 1));
  const JsonValue* type = line ? Member(*line, "type", JsonValue::Kind::kString) : nullptr;
  return type != nullptr && type->text == "end";
}
