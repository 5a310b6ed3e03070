/*
 * Runs one tagprep-cli command and turns its course into text, a production-log line and an exit
 * code. Run tries the outputs and the trace first, then the connection is settled in values_ and
 * requests go out one at a time. The engine works on values_, shows results in view_ and ends each
 * exchange through a callback that sets lastOutcome_ and ended_, on which runUntil_ waits. Fail,
 * record_ and reason_ gather what the log and the last line say. StartRecord must come before a
 * run that fills them, and PrepareFile must succeed before WriteUnit or CheckUnit.
 */
#include "cli/tagprep-cli/tagprep_runner.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>

#include "base/atomic_file.h"
#include "base/debug_trace.h"
#include "base/locked_append.h"
#include "base/output_target.h"
#include "base/path_join.h"
#include "base/product_version.h"
#include "base/profile_file.h"
#include "base/sha256.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "protocol/config_commands.h"
#include "protocol/line_lists.h"
#include "setup/engine/control_ids.h"
#include "setup/engine/init_settings_file.h"
#include "setup/engine/setting_table.h"

namespace {

// An unknown number yields the table's first exchange instead of null, so the caller can use the
// reference without a test; the table must not be empty.
const SetupExchange& GroupOf(int request) {
  const SetupExchange* e = FindSetupExchange(request);
  return e != nullptr ? *e : SetupExchanges().front();
}

// What the device reported for a setting (zeros when it reported nothing).
SettingValue Reported(const std::map<int, SettingValue>& reported, int setting) {
  // A setting missing from the map reads as a value-initialised SettingValue, which a caller
  // cannot tell from reported zeros. RecordReadBack therefore looks in the map itself before it
  // fills a column.
  const auto it = reported.find(setting);
  return it == reported.end() ? SettingValue{} : it->second;
}

// What the device reported for a setting, as its numbers ("1/12" for two bytes of a pair).
std::string ReportedText(const std::map<int, SettingValue>& reported, const SettingKey& k) {
  return k.row->NumbersText(Reported(reported, k.setting));
}

// The page value the device's report of key `k` stands for; nothing for a code outside the list.
std::optional<int> ReportedValue(const std::map<int, SettingValue>& reported, const SettingKey& k) {
  return k.row->FieldValue(Reported(reported, k.setting), k.index);
}

// Replaces each line feed in place with one space, so the length stays the same and "a\nb\nc"
// becomes "a b c". The search resumes at the space just written.
std::string OneLine(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " ");
  return text;
}

// Whether `message` is the window's "cannot open" of a port: its first line ends with that text
// (the system's reason may follow on the next line).
bool IsCannotOpen(const std::string& message) {
  // Without a line feed find returns npos, and substr then keeps the whole message, so messages of
  // one line are tested the same way.
  return std::string_view(message)
      .substr(0, message.find('\n'))
      .ends_with(LoadText(setup_str::kCannotOpen));
}

// The program's own message, indented, as its window shows it. A port error keeps the system's
// reason on a line of its own after the program's text; any other message is one line.
void PutMessage(std::ostream& out, const std::string& text) {
  // For a port error "X\nY\nZ" the output is "  X" and then "  Y Z": only the first break
  // survives. Any other message with those breaks becomes "  X Y Z".
  const std::size_t end = text.find('\n');
  if (end != std::string::npos && IsCannotOpen(text)) {
    out << "  " << text.substr(0, end) << "\n  " << OneLine(text.substr(end + 1)) << std::endl;
    return;
  }
  out << "  " << OneLine(text) << std::endl;
}

// Quotes a value only when it holds a space or a comma, so that it stays one piece in a line of
// KEY=value pairs: 12 stays 12, while "A 12" gets quotes.
std::string Quoted(const std::string& text) {
  return text.find_first_of(" ,") == std::string::npos ? text : "\"" + text + "\"";
}

}  // namespace

namespace {

// The whole file as bytes: read once, so that the digest and the values are of the same bytes.
// Only a regular file is read (a FIFO would block, a device never ends).
bool ReadBytes(const std::string& path, std::string& bytes) {
  // With the error_code overload a path that cannot be examined does not throw; its status is then
  // not that of a regular file, and the function returns false.
  std::error_code ec;
  const std::filesystem::path p = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(std::filesystem::status(p, ec))) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Gives the reason part of a refusal. For limits 10 and 200 it is "outside 10 to 200", or "neither
// 0 nor 10 to 200" where 0 is accepted beside the range.
std::string RangeText(const NumberRange& r) {
  const std::string range = std::to_string(r.lo) + " to " + std::to_string(r.hi);
  return r.zeroAllowed ? "neither 0 nor " + range : "outside " + range;
}

// Whether an output that is appended to (the frame trace) can be: an existing file must be a
// regular file open to appending, a new one must be possible in its folder. Nothing is written.
bool TakesAppends(const std::string& path, std::string& error) {
  // The call may not create the file, asks for no leading bytes and adds none, so it only tries
  // the opening and the lock. kDone means an existing file that takes appends, kFailed a refusal
  // with its reason in error; what remains is a file that does not exist yet.
  const AppendResult found = AppendLocked(
      path, false, 0, [](const LogHead&, std::string&, std::string&) { return true; }, error);
  if (found == AppendResult::kDone) return true;
  if (found == AppendResult::kFailed) return false;
  // The writer is never told to commit; its ok() alone answers whether a new file could be made in
  // that folder.
  AtomicFileWriter probe(path);
  if (probe.ok()) return true;
  error = path + ": cannot be created (its folder does not exist or takes no file)";
  return false;
}

std::string FullVersionText() {
  const ProductVersion v = RunningProductVersion();
  if (!v.present) return std::string();
  return std::to_string(v.a) + "." + std::to_string(v.b) + "." + std::to_string(v.c) + "." +
         std::to_string(v.d);
}

// Big letters for the line mode's result, readable from across the bench.
std::vector<std::string> BigText(const std::string& word) {
  // Each glyph must have five rows of five columns, since the loop below indexes them by the five
  // output rows. Only the letters of PASS and FAIL are here.
  static const std::map<char, std::vector<std::string>> kGlyphs = {
      {'P', {"#### ", "#   #", "#### ", "#    ", "#    "}},
      {'A', {" ### ", "#   #", "#####", "#   #", "#   #"}},
      {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
      {'F', {"#####", "#    ", "#### ", "#    ", "#    "}},
      {'I', {"#####", "  #  ", "  #  ", "  #  ", "#####"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#####"}},
  };
  // Grows five rows side by side, each letter adding two spaces and five columns: a word of four
  // letters is 28 columns wide. A letter without a glyph is skipped and leaves no gap.
  std::vector<std::string> rows(5);
  for (char c : word) {
    const auto it = kGlyphs.find(c);
    if (it == kGlyphs.end()) continue;
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] += "  " + it->second[i];
  }
  return rows;
}

}  // namespace

// Passes everything on to the owner's host but keeps the message boxes for the progress lines.
class TagprepRunner::CapturingHost : public Host {
 public:
  // Holds only a reference, so the owner's host must outlive the runner.
  explicit CapturingHost(Host& inner) : inner_(inner) {}
  void StartTimer(int id, uint32_t ms) override { inner_.StartTimer(id, ms); }
  void KillTimer(int id) override { inner_.KillTimer(id); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  uint32_t Now() override { return inner_.Now(); }
  // Answers kOk at once instead of showing a box, so nothing waits for a user. The title, buttons
  // and icon are dropped; Exchange clears the kept texts before a request and prints the last one
  // if it fails.
  MsgResult MessageBox(const std::string& text, const std::string&, MsgButtons, MsgIcon) override {
    messages.push_back(text);
    return MsgResult::kOk;
  }
  std::vector<std::string> messages;

 private:
  Host& inner_;
};

// The wrapped host is made first because the engine is built on it. The engine also gets view_,
// link_ and values_ themselves, so later changes to values_, such as a new unit's values in line
// mode, reach it without another call.
TagprepRunner::TagprepRunner(Host& host, Link& link, ExchangeEngine::Post post, RunUntil runUntil,
                             std::ostream& out,
                             std::function<std::vector<std::string>(std::string&)> ports)
    : host_(std::make_unique<CapturingHost>(host)),
      link_(link),
      runUntil_(std::move(runUntil)),
      out_(out),
      ports_(std::move(ports)) {
  engine_ = std::make_unique<ExchangeEngine>(*host_, view_, link_, values_, std::move(post));
  // The outcome is stored before ended_ is raised: ended_ is the condition the waits test, and
  // their callers read lastOutcome_ right afterwards.
  engine_->onExchangeEnd = [this](int, ExchangeOutcome outcome) {
    lastOutcome_ = outcome;
    ended_ = true;
  };
}

// Defined here because CapturingHost is complete only in this source, and destroying host_ needs
// the complete type.
TagprepRunner::~TagprepRunner() = default;

void TagprepRunner::OnTimer(int id) { engine_->OnTimer(id); }

// Prints a failure and keeps it for the log and the verdict. After failures "a" and "b" the
// record's error is "a / b", while reason_ stays "a". Callers that have a better summary, such as
// a count, set reason_ after their last call of this.
void TagprepRunner::Fail(const std::string& text) {
  out_ << text << std::endl;
  if (!record_.error.empty()) record_.error += " / ";
  record_.error += text;
  if (failures_++ == 0 && reason_.empty()) reason_ = text;
}

// Resets everything that belongs to one run or one unit: the record, the start time, the reason
// and the failure count. The line mode calls it again for each unit, so a failure of one unit does
// not show up in the next one's log line.
void TagprepRunner::StartRecord(const TagprepOptions& o, const std::string& command) {
  record_ = ProductionRecord{};
  record_.time = clock ? clock() : std::string();
  record_.command = command;
  // Both lists get one empty text per value column of the log, so the other methods can assign by
  // column number, and a column nobody fills stays empty.
  record_.values.assign(ProductionLogValueNames().size(), std::string());
  record_.readBack.assign(ProductionLogValueNames().size(), std::string());
  record_.toolVersion = FullVersionText();
  record_.settingsFile = o.file;
  // Copied from the member, which outlives the record: PrepareFile computes the digest once, and
  // in line mode each unit's record takes it from here.
  record_.settingsSha256 = settingsSha256_;
  record_.station = o.station;
  record_.operatorName = o.operatorName;
  record_.serial = o.serial;
  startMs_ = host_->Now();
  reason_.clear();
  failures_ = 0;
  // Must follow the reset above, which emptied the connection columns. A run that fails before
  // SetConnection then still logs the values the panel holds.
  RecordConnection();
}

// Tries each output and goes on after a failure, so that the user sees all the unusable ones in
// one run.
bool TagprepRunner::CheckOutputs(const TagprepOptions& o) {
  // Every output is tried before the port opens: a unit must never be changed and then find its
  // record (or its file) has nowhere to go.
  bool ok = true;
  std::string error;
  if (!o.logFile.empty() && !CheckProductionLog(o.logFile, error)) {
    Fail(error + "; nothing was sent");
    ok = false;
  }
  if (o.command == TagprepOptions::Command::kRead) {
    // The probe ends with this block and is not committed; the real file is written by Read, after
    // the device has answered.
    AtomicFileWriter probe(o.file);
    if (!probe.ok()) {
      Fail(o.file +
           ": cannot be written (its folder does not exist or takes no file, or the file is "
           "read-only); nothing was sent");
      ok = false;
    }
  }
  if (!o.traceFile.empty() && !TakesAppends(o.traceFile, error)) {
    Fail(error + "; nothing was sent");
    ok = false;
  }
  return ok;
}

// Settles the port and line in values_.panel. The port comes from --port, else from the file when
// keepFileValues is set, else from the USB adapter; each line setting and the ID are replaced only
// if the command line gives them. False means that no port was found, and nothing has been sent.
bool TagprepRunner::SetConnection(const TagprepOptions& o, bool keepFileValues) {
  PanelValues& panel = values_.panel;
  std::string port = o.port ? *o.port : (keepFileValues ? panel.portName : std::string());
  std::string portSource = o.port ? "--port" : "the file's [COM] NAME";
  if (port.empty()) {
    // Only the adapter's port is taken without being named; never just the first port there is.
    std::string adapter;
    // The lookup returns the names of the ports present and puts the adapter's name, if it finds
    // one, in its argument. The names serve only the error message.
    const std::vector<std::string> names = ports_ ? ports_(adapter) : std::vector<std::string>{};
    if (adapter.empty()) {
      std::string present;
      for (const std::string& n : names) present += (present.empty() ? "" : ", ") + n;
      Fail("no --port given and the USB adapter's port was not found; ports present: " +
           (present.empty() ? std::string("none") : present));
      return false;
    }
    port = adapter;
    portSource = "the USB adapter";
  }
  panel.SetPorts({port}, port);
  if (o.baudPosition) panel.baud = *o.baudPosition;
  if (o.dataBitsPosition) panel.dataBits = *o.dataBitsPosition;
  if (o.parityPosition) panel.parity = *o.parityPosition;
  if (o.stopBitsPosition) panel.stopBits = *o.stopBitsPosition;
  if (o.deviceId) panel.deviceId = *o.deviceId;
  panel.Show();
  panel.lowBaud = o.lowBaud;
  panel.Take();
  // Comes after the options have been applied and taken over, so that the log shows the connection
  // in use and not the one StartRecord saw.
  RecordConnection();
  PrintConnection(o, keepFileValues, port, portSource);
  return true;
}

// Says at the start what the command talks to and where each part of it came from, so that a
// [COM] NAME saved on another PC or an adapter taken silently is seen before anything is sent.
void TagprepRunner::PrintConnection(const TagprepOptions& o, bool keepFileValues,
                                    const std::string& port, const std::string& portSource) {
  const PanelValues& p = values_.panel;
  // Counts how many of the four line settings the command line gave: with 4 it is the only source,
  // with 0 the file or the defaults are, and with 1 to 3 both are named.
  const int given = int{o.baudPosition.has_value()} + int{o.dataBitsPosition.has_value()} +
                    int{o.parityPosition.has_value()} + int{o.stopBitsPosition.has_value()};
  const std::string otherwise = keepFileValues ? "the file's [COM]" : "the defaults";
  const std::string lineSource = given == 4   ? "the command line"
                                 : given == 0 ? otherwise
                                              : "the command line and " + otherwise;
  std::string text = "connection: port " + port + " (" + portSource + "), line " +
                     std::to_string(BaudAt(p.baud)) + " " + std::to_string(DataBitsAt(p.dataBits)) +
                     " " + ParityText(p.parity) + " " + StopBitsText(p.stopBits) + " (" +
                     lineSource + ")";
  const bool search = o.command == TagprepOptions::Command::kSearch;
  const bool survey = o.command == TagprepOptions::Command::kSurvey;
  // A search goes through IDs and lines itself, so the panel's line settings would mislead here
  // and the text is replaced as a whole.
  if (search) text = "connection: port " + port + " (" + portSource + "), every ID and line";
  if (!search && !survey)
    text += ", device ID " + std::to_string(p.deviceId) + " (" +
            (o.deviceId       ? "--id"
             : keepFileValues ? "the file's [BASE] ID"
                              : "the default") +
            ")";
  if (!o.file.empty())
    text += std::string(", ") +
            (o.command == TagprepOptions::Command::kRead ? "out file " : "file ") + o.file;
  out_ << text << std::endl;
}

// Turns the panel's list positions into the texts the log shows. It runs again after a read-back,
// because an ID or line change moves the panel to where the device then answers.
void TagprepRunner::RecordConnection() {
  const PanelValues& p = values_.panel;
  record_.port = p.portName;
  record_.speed = std::to_string(BaudAt(p.baud));
  record_.data = std::to_string(DataBitsAt(p.dataBits));
  record_.parity = ParityText(p.parity);
  record_.stop = StopBitsText(p.stopBits);
  record_.deviceId = std::to_string(p.deviceId);
}

// Chooses between the trace set up in debug.ini and the file named by --trace, which wins. Run
// calls it before any command opens the port.
bool TagprepRunner::SetTrace(const TagprepOptions& o) {
  const auto [traceSwitch, folder] = ReadDebugTrace(debugFolder);
  std::string path = JoinPath(folder, "rs485.log");
  if (!o.traceFile.empty()) path = o.traceFile;
  // A trace that names a FIFO, a device or a folder would block or never be a file: refused
  // before anything is opened.
  std::string target, why;
  // The target is checked only when something will be traced; with the switch at 0 and no --trace
  // an unusable default path does no harm.
  if ((traceSwitch != 0 || !o.traceFile.empty()) && !CheckOutputFile(path, target, why)) {
    out_ << "the trace cannot be written: " << why << std::endl;
    return false;
  }
  // The debug.ini setting is applied first and taken back below if a file was named and the
  // traceToFile hook is set, so the frames are not traced in two places.
  engine_->SetTrace(traceSwitch, folder);
  if (!o.traceFile.empty() && traceToFile) {
    // The named file takes the place of debug.ini's rs485.log.
    engine_->SetTrace(0, "");
    traceToFile(o.traceFile);
  }
  return true;
}

// Writes the panel's connection as the options that select it, so the text can be pasted into the
// next command. Search and Factory print it after their exchange, when it describes where the
// device answers.
std::string TagprepRunner::ConnectionText() const {
  const PanelValues& p = values_.panel;
  return "--port " + p.portName + " --id " + std::to_string(p.deviceId) + " --baud " +
         std::to_string(BaudAt(p.baud)) + " --data " + std::to_string(DataBitsAt(p.dataBits)) +
         " --parity " + ParityText(p.parity) + " --stop " + StopBitsText(p.stopBits);
}

// Separates a device that answered with an error (1) from one that could not be reached (3). An
// outcome not named here counts as a device error, so that it can never pass for success.
int TagprepRunner::ExitCodeOf(ExchangeOutcome outcome) const {
  switch (outcome) {
    case ExchangeOutcome::kOk:
      return kTagprepOk;
    case ExchangeOutcome::kDeviceError:
      return kTagprepDeviceError;
    case ExchangeOutcome::kNoAnswer:
    case ExchangeOutcome::kNotFound:
    case ExchangeOutcome::kNotStarted:
    case ExchangeOutcome::kPortLost:
      return kTagprepNoDevice;
    default:
      return kTagprepDeviceError;
  }
}

// How an exchange failed, in words of this tool (the program's own message follows on a line of
// its own).
std::string TagprepRunner::OutcomeText(ExchangeOutcome outcome) const {
  const PanelValues& p = values_.panel;
  switch (outcome) {
    case ExchangeOutcome::kDeviceError:
      return "the device answered with error status " + std::to_string(engine_->LastStatus());
    case ExchangeOutcome::kNoAnswer: {
      std::string text = "no answer from device " + std::to_string(engine_->DeviceId()) + " at " +
                         std::to_string(BaudAt(p.baud)) + " bit/s";
      // If another device answered in place of the one asked, its ID is added as a hint at a wrong
      // --id.
      if (const auto stray = engine_->StrayAnswerId())
        text += "; device " + std::to_string(*stray) + " answered instead (is --id " +
                std::to_string(*stray) + " meant?)";
      return text;
    }
    case ExchangeOutcome::kNotFound:
      return "no device found";
    case ExchangeOutcome::kPortLost:
      return "the port " + p.portName + " went away";
    default:
      return "failed";
  }
}

// Sends one request, waits for its end and prints one line: the exchange's name and number, the
// result, then the values as KEY=value. Success goes straight to the output, while failures go
// through Fail and so reach the log and the verdict too. The result is the exit code of the
// outcome.
int TagprepRunner::Exchange(int request) {
  const SetupExchange& g = GroupOf(request);
  const std::string head = g.name + " (" + std::to_string(request) + "): ";
  // Both are cleared before the request starts: an end reported from within Request would
  // otherwise be wiped out, and an old message could be taken for this request's.
  host_->messages.clear();
  ended_ = false;
  if (!engine_->Request(request)) {
    const std::string why = host_->messages.empty() ? "not started" : host_->messages.back();
    // The engine says only that it did not start, so the cause is read from the text of its
    // message box. An ID out of range is a usage error (2); the other causes count as no device
    // (3).
    const bool badId = why == LoadText(setup_str::kPanelIdRange);
    const bool noOpen = IsCannotOpen(why);
    Fail(head + (badId    ? "the device ID is outside 0 to 254"
                 : noOpen ? "the port " + values_.panel.portName + " cannot be opened"
                          : "not started"));
    if (!host_->messages.empty()) PutMessage(out_, why);
    return badId ? kTagprepUsage : kTagprepNoDevice;
  }
  runUntil_([this] { return ended_; });
  // The wait can return without the exchange having ended; lastOutcome_ then still belongs to an
  // earlier exchange and must not be read.
  if (!ended_) {
    Fail(head + "no end of the exchange");
    return kTagprepNoDevice;
  }
  std::string line = head;
  if (lastOutcome_ == ExchangeOutcome::kOk) {
    if (request == setup_request::kFirmware) {
      line += "firmware=" + Quoted(engine_->FirmwareText());
      // Kept for the log's FIRMWARE column. WriteUnit and CheckUnit also test it to see whether
      // the query is still needed.
      record_.firmware = engine_->FirmwareText();
    } else {
      line += view_.Text(ControlOf(g.window, g.resultLabel));
    }
    if (request == setup_request::kAutoSearch)
      line += " firmware=" + Quoted(engine_->FirmwareText());
  } else {
    line += OutcomeText(lastOutcome_);
  }
  // The values are added after a failure too, and empty ones are left out, so the line shows as
  // much as the exchange brought.
  for (const ValueLabel& v : g.values) {
    const std::string& text = view_.Text(ControlOf(g.window, v.label));
    if (!text.empty()) line += std::string(" ") + v.key + "=" + Quoted(text);
  }
  if (lastOutcome_ == ExchangeOutcome::kOk) {
    out_ << line << std::endl;
  } else {
    Fail(line);
    // The program's own message, as its window would show it: on a line of its own.
    if (!host_->messages.empty()) PutMessage(out_, host_->messages.back());
  }
  return ExitCodeOf(lastOutcome_);
}

// Appends the record if a log was asked for and returns the code to go on with. A good unit whose
// line cannot be written turns into a usage error (2), while a failed one keeps its own code.
int TagprepRunner::Logged(const TagprepOptions& o, int code) {
  if (o.logFile.empty()) return code;
  record_.result = code == kTagprepOk ? "OK" : "NG";
  // Both times are the host's millisecond counter. In line mode the start is set again once the
  // unit answers, so the waiting is not counted.
  record_.durationMs = std::to_string(host_->Now() - startMs_);
  std::string error;
  if (AppendProductionRecord(o.logFile, record_, error)) return code;
  Fail(error);
  // Replaces an earlier reason, so that the last line names the missing record even when the unit
  // itself had failed.
  reason_ = "the production log could not be written: " + error;
  return code == kTagprepOk ? kTagprepUsage : code;
}

// Prints the verdict as the last line. Without a reason the code stands in for it: a refused trace
// is printed but not passed to Fail, so the line reads "FAIL: exit 2".
void TagprepRunner::End(int code) {
  if (code == kTagprepOk) {
    out_ << "PASS" << std::endl;
    return;
  }
  out_ << "FAIL: " << (reason_.empty() ? std::string("exit ") + std::to_string(code) : reason_)
       << std::endl;
}

int TagprepRunner::Run(const TagprepOptions& o) {
  settingsSha256_.clear();
  // The command's name is still empty; this record is here so that failures of the checks below
  // have a place to collect. The logged lambda fills in the name.
  StartRecord(o, "");
  if (o.command == TagprepOptions::Command::kHelp) {
    out_ << TagprepUsage();
    return kTagprepOk;
  }
  int code = kTagprepUsage;
  // Runs a command that makes one log line and writes that line whatever the command returned, so
  // failed runs are recorded as well. Search and survey do not use it, and Line logs each unit
  // itself.
  const auto logged = [&](const char* command, const std::function<int()>& run) {
    record_.command = command;
    return Logged(o, run());
  };
  if (!CheckOutputs(o)) {
    End(kTagprepUsage);
    return kTagprepUsage;
  }
  if (!SetTrace(o)) {
    End(kTagprepUsage);
    return kTagprepUsage;
  }
  switch (o.command) {
    case TagprepOptions::Command::kHelp:
      break;
    case TagprepOptions::Command::kRead:
      code = logged("read", [&] { return Read(o); });
      break;
    case TagprepOptions::Command::kWrite:
      code = logged("write", [&] {
        const int prepared = PrepareFile(o);
        // A file that is refused never reaches WriteUnit, so no request goes out; its refusals
        // still land in the log through the lambda.
        return prepared != kTagprepOk ? prepared : WriteUnit(o);
      });
      break;
    case TagprepOptions::Command::kCheck:
      code = logged("check", [&] {
        const int prepared = PrepareFile(o);
        return prepared != kTagprepOk ? prepared : CheckUnit(o);
      });
      break;
    case TagprepOptions::Command::kLine:
      code = Line(o);
      break;
    case TagprepOptions::Command::kSearch:
      code = SetConnection(o, false) ? Search() : kTagprepUsage;
      break;
    case TagprepOptions::Command::kFactory:
      code = logged("factory", [&] {
        if (!SetConnection(o, false)) return kTagprepUsage;
        // The firmware is asked for only to fill the log, and before the reset, while the device
        // still answers at the connection given.
        if (!o.logFile.empty()) {
          if (const int c = Exchange(setup_request::kFirmware); c != kTagprepOk) return c;
        }
        return Factory();
      });
      break;
    case TagprepOptions::Command::kSurvey:
      code = Survey(o);
      break;
  }
  End(code);
  return code;
}

// Reads every settings group and saves the result as an initial-settings file. The first exchange
// that fails ends it, so a file is written only from a complete set of answers.
int TagprepRunner::Read(const TagprepOptions& o) {
  if (!SetConnection(o, false)) return kTagprepUsage;
  if (!o.logFile.empty()) {
    if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk) return code;
  }
  // Relies on the read requests being consecutive numbers from the first to the last one named
  // here.
  for (int request = setup_request::kHostResponseRead; request <= setup_request::kRssiRead;
       ++request) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  // The file holds what the device reported, at the connection it was read over.
  SetupValues file;
  // The [COM], [CHANGE_COM] and [ID] parts all come from the connection in use, since the settings
  // loop below skips keys that have no device setting.
  file.panel = values_.panel;
  file.lineSettings = {values_.panel.baud, values_.panel.dataBits, values_.panel.parity,
                       values_.panel.stopBits};
  file.id.newId.Set(values_.panel.deviceId);
  // A code outside a list is never stored as a list position: the file is not written.
  bool unknown = false;
  // Counts only the keys with a device setting, in table order, which is how
  // ProductionLogValueNames orders its first columns. Both branches below must advance it, or
  // later values would land under the wrong heading.
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys()) {
    if (k.setting < 0) continue;
    const std::optional<int> v = ReportedValue(engine_->ReportedSettings(), k);
    const std::string reported = ReportedText(engine_->ReportedSettings(), k);
    if (!v) {
      record_.values[column] = record_.readBack[column] = reported;
      ++column;
      // The loop goes on after an unknown code, so all of them are listed before the command gives
      // up on the file.
      Fail(k.Name() + ": the device reports " + reported + ", which is not in the list");
      unknown = true;
      continue;
    }
    record_.values[column] = record_.readBack[column] = std::to_string(*v);
    ++column;
    k.SetIn(file, *v);
  }
  if (unknown) return kTagprepDeviceError;
  std::string bytes;
  if (!SaveInitSettingsFile(o.file, file, VersionNumber())) {
    Fail(o.file + ": the file could not be written");
    return kTagprepUsage;
  }
  // The digest is taken from the file as it now lies on disk. If it cannot be read back, the log
  // column stays empty and the command still succeeds.
  if (ReadBytes(o.file, bytes)) record_.settingsSha256 = Sha256Hex(bytes);
  out_ << "written " << o.file << std::endl;
  return kTagprepOk;
}

// Reads the file, checks its digest and then its values, and fills values_ and fileValues_.
// Nothing is sent from here. The digest comes first, so a file that is not the approved one is
// refused before it is parsed.
int TagprepRunner::PrepareFile(const TagprepOptions& o) {
  std::string bytes;
  if (!ReadBytes(o.file, bytes)) {
    Fail(o.file + ": the file cannot be read; nothing was sent");
    return kTagprepUsage;
  }
  settingsSha256_ = record_.settingsSha256 = Sha256Hex(bytes);
  if (!o.expectSha256.empty() && settingsSha256_ != o.expectSha256) {
    Fail(o.file + ": its SHA-256 is " + settingsSha256_ + ", not the approved " + o.expectSha256 +
         " (--expect-sha256); nothing was sent");
    return kTagprepUsage;
  }
  // Parses the very bytes the digest was taken from; opening the file a second time could bring
  // other contents.
  const ProfileDocument doc = ProfileDocument::Parse(bytes);
  InitSettingsReport report;
  if (!ReadInitSettings(doc, values_, &report)) {
    Fail(o.file + ": not an initial-settings file ([BASE] INIT_VER missing or below 110)");
    return kTagprepUsage;
  }
  // Must come after the file's values are in values_, since the command line's options replace
  // them, and before the range checks, which depend on the baud rate.
  if (!SetConnection(o, true)) return kTagprepUsage;
  if (o.newId) values_.id.newId.Set(*o.newId);
  // The whole file is checked before anything is sent: every failing value is listed, each as
  // "[SECTION] KEY=value: reason", and nothing goes out unless all pass.
  for (const std::string& c : report.converted) out_ << o.file << ": warning: " << c << std::endl;
  int refused = 0;
  // Counts on its own rather than through failures_, so that the summary below gives the number of
  // refused values only.
  const auto refuse = [&](const std::string& text) {
    Fail(o.file + ": " + text);
    ++refused;
  };
  // The file's device ID addresses the device: its low 8 bits would reach another one.
  const int fileId = doc.GetInt("BASE", "ID", 0);
  // Tests the number in the file, before it is cut to a byte: an ID of 300 would address device
  // 44, since 300 & 0xFF is 44.
  if (fileId < 0 || fileId > 254)
    refuse("[BASE] ID=" + doc.GetString("BASE", "ID", "") +
           ": outside 0 to 254 (its low 8 bits would address device " +
           std::to_string(fileId & 0xFF) + ")");
  for (const std::string& r : report.refused) {
    // Takes "[SECTION] KEY=value" apart: the section lies between the brackets, and the key starts
    // two characters after the closing one. "[ID] ID=5" gives ID and ID.
    const std::string key = r.substr(0, r.find('='));
    const SettingKey* k =
        FindSettingKey(key.substr(1, key.find(']') - 1), key.substr(key.find(']') + 2));
    refuse(r + ": not one of the list's values" +
           (k == nullptr        ? std::string()
            : k->listCount == 2 ? std::string(" (0 or 1)")
                                : " (0 to " + std::to_string(k->listCount - 1) + ")"));
  }
  for (const std::string& m : report.missing) {
    const bool idKey = m == "[ID] ID";
    const bool lineKey = m.starts_with("[CHANGE_COM]");
    const bool writes = o.command != TagprepOptions::Command::kCheck && !o.checkOnly;
    // A missing [ID] ID or [CHANGE_COM] key matters only if this run writes it: the ID with
    // --with-id and no --new-id, the line keys with --with-line. Otherwise the gap is passed over
    // without --allow-defaults.
    if ((idKey && (!writes || !o.withId || o.newId)) || (lineKey && (!writes || !o.withLine)))
      continue;
    if (!o.allowDefaults) {
      refuse(m + ": missing (--allow-defaults takes its default)");
      continue;
    }
    // The defaults go out as surely as the file's own values: each is said before anything is
    // sent.
    const SettingKey* k = FindSettingKey(m.substr(1, m.find(']') - 1), m.substr(m.find(']') + 2));
    out_ << o.file << ": default: " << m << " is missing, "
         << (writes ? "writes " : "compares with ")
         << (k != nullptr ? k->ValueText(k->defaultValue) : std::string("its default"))
         << std::endl;
  }
  // The host page's time-outs must suit the line the device has once the write is done.
  const bool lineChange = o.withLine && o.command != TagprepOptions::Command::kCheck;
  // With a line change the time-outs are judged at the new baud rate, since the device will run at
  // that rate when they count.
  const int deviceBaud = lineChange ? values_.lineSettings.baud : values_.panel.baud;
  for (const NumberRange& r : values_.NumberRanges(deviceBaud)) {
    if (r.Accepts(r.field->value)) continue;
    const SettingKey* key = nullptr;
    // Finds the key by the identity of its number field inside values_, so that the message can
    // name the section and key as the file has them. A range whose field belongs to no key is left
    // to the validations below.
    for (const SettingKey& k : SettingKeys())
      if (!k.IsList() && k.number(values_) == r.field) key = &k;
    if (key == nullptr) continue;
    if (std::string(key->section) == "ID" && o.newId) continue;  // --new-id is checked itself
    std::string text = key->Name() + "=" +
                       doc.GetString(key->section, key->key, std::to_string(r.field->value)) +
                       ": " + RangeText(r);
    if (r.zeroAllowed)
      text += " at " + std::to_string(BaudAt(deviceBaud)) + " bit/s" +
              (lineChange ? " (the line [CHANGE_COM] sets)" : "");
    refuse(text);
  }
  // The program's own validations stand behind the list above.
  if (refused == 0) {
    std::vector<Validation> checks = {values_.panel.Validate()};
    for (Validation& v : values_.PageValidations(deviceBaud)) checks.push_back(std::move(v));
    for (const Validation& v : checks) {
      if (v.ok) continue;
      refuse(OneLine(v.message));
    }
  }
  if (refused > 0) {
    // The verdict gives the count in place of the first refusal, since each refusal has its own
    // line already.
    reason_ = o.file + ": " + std::to_string(refused) + (refused == 1 ? " value" : " values") +
              " refused; nothing was sent";
    return kTagprepUsage;
  }
  // A copy taken once the connection and --new-id are in. Line puts it back before each unit,
  // because writing an ID or a line moves values_ to the unit's new address.
  fileValues_ = values_;
  return kTagprepOk;
}

// Writes all groups to one unit, then reads them back unless --no-verify is given. An exchange
// that fails ends the unit at once, with the later requests unsent.
int TagprepRunner::WriteUnit(const TagprepOptions& o) {
  // Set first, so that each early return below logs the unit as not verified; "yes" is set only
  // after the last comparison.
  record_.verified = "no";
  // In line mode WaitForUnit has already stored the firmware, and the query is not repeated.
  if (!o.logFile.empty() && record_.firmware.empty()) {
    if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk) return code;
  }
  // What goes out, for the production log.
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys())
    if (k.setting >= 0) record_.values[column++] = std::to_string(k.ValueIn(values_));
  const bool idChange = o.withId || o.newId;
  const LineSettingsPageValues line = values_.lineSettings;
  // After the loop column stands at NEW_ID, the first name after the settings; the speed, data,
  // parity and stop columns follow at 1 to 4 beyond it. They stay empty when nothing is changed.
  if (idChange) record_.values[column] = std::to_string(values_.id.newId.value);
  if (o.withLine) {
    record_.values[column + 1] = std::to_string(BaudAt(line.baud));
    record_.values[column + 2] = std::to_string(DataBitsAt(line.dataBits));
    record_.values[column + 3] = ParityText(line.parity);
    record_.values[column + 4] = StopBitsText(line.stopBits);
  }

  // Page order; the ID and the line settings last, since they change how the device is reached.
  const std::vector<int> writes = BatchWriteRequests();
  std::vector<int> requests = writes;
  if (idChange) requests.push_back(setup_request::kIdChange);
  if (o.withLine) requests.push_back(setup_request::kLineChange);
  // Set for each unit, also to "none", so that no address from an earlier call remains. With
  // --new-id the change goes to the device at the panel's current ID.
  engine_->SetIdChangeAddress(
      o.newId ? std::optional<uint8_t>(static_cast<uint8_t>(values_.panel.deviceId))
              : std::nullopt);
  for (int request : requests) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  if (!o.verify) {
    out_ << "verify: skipped (--no-verify)" << std::endl;
    return kTagprepOk;
  }

  // The device now answers at its new ID and line, if they were changed; the read-back goes there.
  bool differs = false;
  const auto compare = [&](const std::string& name, const std::string& sent,
                           const std::string& read) {
    if (sent == read) return;
    Fail("verify: " + name + " sent " + sent + ", read " + read);
    differs = true;
  };
  // Compares what was asked for with the connection the panel now holds, which is the one the
  // read-back uses.
  if (idChange)
    compare("[ID] ID", std::to_string(values_.id.newId.value),
            std::to_string(values_.panel.deviceId));
  if (o.withLine) {
    const PanelValues& p = values_.panel;
    compare("[CHANGE_COM] SPEED", std::to_string(BaudAt(line.baud)),
            std::to_string(BaudAt(p.baud)));
    compare("[CHANGE_COM] DATA", std::to_string(DataBitsAt(line.dataBits)),
            std::to_string(DataBitsAt(p.dataBits)));
    compare("[CHANGE_COM] PARITY", ParityText(line.parity), ParityText(p.parity));
    compare("[CHANGE_COM] STOP", StopBitsText(line.stopBits), StopBitsText(p.stopBits));
  }
  const int verified = Verify(writes);
  // Comes before the two returns, so that the log shows what was read even when the verification
  // failed.
  RecordReadBack(o);
  if (verified != kTagprepOk) return verified;
  if (differs) return kTagprepDeviceError;
  record_.verified = "yes";
  out_ << "verify: every written value read back" << std::endl;
  return kTagprepOk;
}

// What the device reported after the write (or for a check), beside what was sent.
void TagprepRunner::RecordReadBack(const TagprepOptions& o) {
  // Walks the columns in the same order as the sent values, so that both stand under matching
  // names.
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys()) {
    if (k.setting < 0) continue;
    // A setting the device never reported leaves its column empty; without this test it would be
    // logged as zeros. A code outside the list is logged as its raw numbers.
    if (engine_->ReportedSettings().count(k.setting) != 0) {
      const std::optional<int> v = ReportedValue(engine_->ReportedSettings(), k);
      record_.readBack[column] =
          v ? std::to_string(*v) : ReportedText(engine_->ReportedSettings(), k);
    }
    ++column;
  }
  const PanelValues& p = values_.panel;
  if (o.withId || o.newId) record_.readBack[column] = std::to_string(p.deviceId);
  if (o.withLine) {
    record_.readBack[column + 1] = std::to_string(BaudAt(p.baud));
    record_.readBack[column + 2] = std::to_string(DataBitsAt(p.dataBits));
    record_.readBack[column + 3] = ParityText(p.parity);
    record_.readBack[column + 4] = StopBitsText(p.stopBits);
  }
  RecordConnection();
}

// Reads all groups and compares them with the file; it sends no write. All differences are listed,
// and a single one makes the code 1.
int TagprepRunner::CheckUnit(const TagprepOptions& o) {
  record_.verified = "no";
  if (!o.logFile.empty() && record_.firmware.empty()) {
    if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk) return code;
  }
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys())
    if (k.setting >= 0) record_.values[column++] = std::to_string(k.ValueIn(values_));
  for (int request = setup_request::kHostResponseRead; request <= setup_request::kRssiRead;
       ++request) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  RecordReadBack(o);
  int differences = 0;
  for (const SettingKey& k : SettingKeys()) {
    if (k.setting < 0) continue;
    const std::optional<int> device = ReportedValue(engine_->ReportedSettings(), k);
    const int file = k.ValueIn(values_);
    // A code outside the list has no value and so counts as a difference, never as a match.
    if (device && *device == file) continue;
    Fail(k.Name() + ": device " +
         (device ? k.ValueText(*device)
                 : ReportedText(engine_->ReportedSettings(), k) + " (not in the list)") +
         ", file " + k.ValueText(file));
    ++differences;
  }
  if (differences > 0) {
    // Takes the place of the first difference in the verdict, as in "3 settings differ from" and
    // the file's name.
    reason_ = std::to_string(differences) +
              (differences == 1 ? " setting differs" : " settings differ") + " from " + o.file;
    return kTagprepDeviceError;
  }
  record_.verified = "yes";
  out_ << "check: the device holds every setting of " << o.file << std::endl;
  return kTagprepOk;
}

// Reads back all written groups first and compares afterwards, so one run lists each value that
// differs, while an exchange that fails ends it before any comparison. The numbers must be known
// write requests, because the lookup's result is used without a null test.
int TagprepRunner::Verify(const std::vector<int>& writes) {
  for (int w : writes) {
    const SetupExchange* e = FindSetupExchange(w);
    if (const int code = Exchange(e->readBack); code != kTagprepOk) return code;
  }
  bool differs = false;
  for (int w : writes) {
    for (const SettingKey* k : KeysOfExchange(*FindSetupExchange(w))) {
      const std::optional<int> read = ReportedValue(engine_->ReportedSettings(), *k);
      const int sent = k->ValueIn(values_);
      // Compares page values, not raw bytes. A code outside the list gives no value and is
      // reported by its numbers.
      if (read && *read == sent) continue;
      Fail("verify: " + k->Name() + " sent " + std::to_string(sent) + ", read " +
           (read ? std::to_string(*read) : ReportedText(engine_->ReportedSettings(), *k)));
      differs = true;
    }
  }
  return differs ? kTagprepDeviceError : kTagprepOk;
}

int TagprepRunner::Search() {
  const int code = Exchange(setup_request::kAutoSearch);
  if (code == kTagprepOk) out_ << "found " << ConnectionText() << std::endl;
  return code;
}

int TagprepRunner::Factory() {
  const int code = Exchange(setup_request::kFactoryReset);
  if (code == kTagprepOk) out_ << "the device is now at " << ConnectionText() << std::endl;
  return code;
}

// Asks the IDs from o.from to o.to one after the other for their firmware at one line setting.
// Silence is normal here, so it is not passed to Fail; only a port that cannot be used or an
// exchange without an end stops the run early.
int TagprepRunner::Survey(const TagprepOptions& o) {
  if (!SetConnection(o, false)) return kTagprepUsage;
  PanelValues& panel = values_.panel;
  // The bar divides by this, so o.from must not lie above o.to. For IDs 0 to 254 it is 255, and
  // after 128 of them 128 * 40 / 255 gives 20 filled places.
  const int total = o.to - o.from + 1;
  int found = 0;
  const auto bar = [&](int done) {
    if (progress == nullptr) return;
    constexpr int kWidth = 40;
    const int filled = done * kWidth / total;
    *progress << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done << "/"
              << total << std::flush;
  };
  for (int id = o.from; id <= o.to; ++id) {
    bar(id - o.from);
    panel.deviceIdText.Set(id);
    host_->messages.clear();
    ended_ = false;
    // One firmware query per ID, waiting the response-time allowance of the line.
    if (!engine_->FirmwareCheck()) {
      if (progress != nullptr) *progress << "\n";
      Fail("survey: the port " + panel.portName + " cannot be used");
      if (!host_->messages.empty()) PutMessage(out_, host_->messages.back());
      return kTagprepNoDevice;
    }
    runUntil_([this] { return ended_; });
    if (!ended_) {
      if (progress != nullptr) *progress << "\n";
      Fail("survey: device " + std::to_string(id) + ": no end of the exchange");
      return kTagprepNoDevice;
    }
    if (lastOutcome_ != ExchangeOutcome::kOk) continue;
    ++found;
    // The bar takes up to 50 columns (two brackets, 40 places, a space and "255/255"), so 60
    // spaces wipe it before the result line is printed.
    if (progress != nullptr) *progress << "\r" << std::string(60, ' ') << "\r" << std::flush;
    out_ << "device " << id << ": firmware=" << Quoted(engine_->FirmwareText()) << std::endl;
  }
  // The loop draws the bar before each query, so the full one is drawn only here.
  bar(total);
  if (progress != nullptr) *progress << "\n";
  out_ << found << (found == 1 ? " device" : " devices") << " answered at " << BaudAt(panel.baud)
       << " bit/s, " << DataBitsAt(panel.dataBits) << " data bits, " << ParityText(panel.parity)
       << " parity, " << (panel.stopBits == 1 ? 2 : 1) << " stop bit"
       << (panel.stopBits == 1 ? "s" : "") << " (IDs " << o.from << " to " << o.to << ")"
       << std::endl;
  // No Fail was called for the silent IDs, so the verdict needs its reason from here.
  if (found == 0) reason_ = "no device answered";
  return found > 0 ? kTagprepOk : kTagprepNoDevice;
}

// --- line mode ---

// One firmware query at the panel's connection, quietly: true when the device answered.
bool TagprepRunner::FirmwareAnswers() {
  host_->messages.clear();
  ended_ = false;
  if (!engine_->FirmwareCheck()) {
    // A check that does not start reports no end, and the outcome of an earlier exchange would
    // remain. WaitForUnit needs this value to tell an unusable port from a silent unit.
    lastOutcome_ = ExchangeOutcome::kNotStarted;
    return false;
  }
  runUntil_([this] { return ended_; });
  return ended_ && lastOutcome_ == ExchangeOutcome::kOk;
}

// Polls until the unit answers (present) or no longer does. False has two causes: an interrupt,
// which records nothing, and an unusable port, which goes through Fail; Line tells them apart by
// failures_.
bool TagprepRunner::WaitForUnit(bool present) {
  if (onWaitForUnit) onWaitForUnit(present);
  static constexpr char kSpinner[] = "|/-\\";
  constexpr uint32_t kPollMs = 1000;
  const char* what = present ? "connect the unit" : "disconnect the unit";
  for (std::size_t turn = 0;; ++turn) {
    // Tested before each query, so an interrupt takes effect at the latest after the query and
    // pause under way.
    if (interrupted && interrupted()) return false;
    const uint32_t start = host_->Now();
    const bool answered = FirmwareAnswers();
    // A port that cannot be used ends the session: no unit can be reached through it.
    if (!answered && lastOutcome_ == ExchangeOutcome::kNotStarted) {
      if (progress != nullptr) *progress << "\n";
      Fail("the port " + values_.panel.portName + " cannot be used");
      if (!host_->messages.empty()) PutMessage(out_, host_->messages.back());
      return false;
    }
    if (answered == present) {
      // The longest prompt, the spinner with "disconnect the unit", has 21 columns, so 40 spaces
      // wipe it.
      if (progress != nullptr) *progress << "\r" << std::string(40, ' ') << "\r" << std::flush;
      // Stored only on arrival; when the unit leaves, there is no new answer to take a text from.
      if (present) record_.firmware = engine_->FirmwareText();
      return true;
    }
    if (progress != nullptr) *progress << "\r" << kSpinner[turn % 4] << " " << what << std::flush;
    // The pause fills up what the query left of the second: after 300 ms it sleeps 700 ms, after a
    // second or more not at all. Unsigned subtraction stays right when the counter wraps.
    const uint32_t spent = host_->Now() - start;
    if (spent < kPollMs) host_->Sleep(kPollMs - spent);
  }
}

void TagprepRunner::Banner(bool pass, const std::string& reason) {
  // Green or red on a terminal; FAIL rings the bell.
  const char* on = !colour ? "" : pass ? "\x1b[1;32m" : "\x1b[1;31m";
  const char* off = colour ? "\x1b[0m" : "";
  // The colour is switched on and off within each row, so no line break is printed in colour.
  for (const std::string& row : BigText(pass ? "PASS" : "FAIL")) out_ << on << row << off << "\n";
  out_ << on << (pass ? std::string("PASS") : "FAIL: " + reason) << off
       << (pass || !colour ? "" : "\a") << std::endl;
}

// Handles units one after another until an empty serial, the end of the input or an interrupt.
// Each pass asks for the serial, waits for the unit, writes or checks it, logs it and waits for it
// to go. A failed unit does not end the session but makes its result 1.
int TagprepRunner::Line(const TagprepOptions& o) {
  StartRecord(o, o.checkOnly ? "check" : "write");
  // The file is read and checked once for the whole session; every unit starts from it.
  if (const int code = PrepareFile(o); code != kTagprepOk) return code;
  int units = 0;
  int passed = 0;
  int code = kTagprepOk;
  const auto counts = [&] {
    out_ << "units " << units << ", pass " << passed << ", fail " << (units - passed) << std::endl;
  };
  for (;;) {
    if (interrupted && interrupted()) break;
    std::string serial;
    if (!o.noSerial) {
      out_ << "serial (Enter on an empty line ends): " << std::flush;
      if (in == nullptr || !std::getline(*in, serial)) break;
      // Input with CR LF ends leaves the CR in the text. It goes before the test for empty, or a
      // bare Enter would pass as a serial.
      if (!serial.empty() && serial.back() == '\r') serial.pop_back();
      if (serial.empty()) break;
    }
    // Must come before the wait, which polls at the panel's connection: a new unit still has the
    // ID and line the file or the command line gives, not those written to the last one.
    values_ = fileValues_;
    TagprepOptions unit = o;
    unit.serial = serial;
    StartRecord(unit, o.checkOnly ? "check" : "write");
    if (!WaitForUnit(true)) {
      // StartRecord has just set the count to 0, so a failure here comes from the port. An
      // interrupt leaves it at 0 and ends the session with the code it had.
      if (failures_ > 0) code = kTagprepNoDevice;
      break;
    }
    // The unit's time starts when it answers, not while the operator connects it.
    startMs_ = host_->Now();
    out_ << "unit " << (units + 1) << (serial.empty() ? "" : " (" + serial + ")")
         << ": firmware=" << Quoted(record_.firmware) << std::endl;
    const int result = o.checkOnly ? CheckUnit(unit) : WriteUnit(unit);
    ++units;
    const int logged = Logged(unit, result);
    // A unit counts as passed only if its log line was written as well.
    if (result == kTagprepOk && logged == kTagprepOk) ++passed;
    Banner(result == kTagprepOk && logged == kTagprepOk, reason_);
    counts();
    if (logged == kTagprepUsage && result == kTagprepOk) {
      // A unit that cannot be recorded ends the session: no unit goes unrecorded.
      code = kTagprepUsage;
      break;
    }
    // The same unit is never written twice: the next one is asked for once this one is gone.
    if (!WaitForUnit(false)) break;
  }
  out_ << "session: ";
  counts();
  if (code != kTagprepOk) return code;
  // A session without units has 0 of 0 and counts as passed.
  if (units != passed)
    reason_ = std::to_string(units - passed) + " of " + std::to_string(units) +
              (units == 1 ? " unit" : " units") + " failed";
  return units == passed ? kTagprepOk : kTagprepDeviceError;
}
