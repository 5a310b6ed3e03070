// tagscope-cli: the monitoring run of the monitoring program without its window. It starts like
// the program (debug.ini and ./INI of the current directory), runs the preparation and the cycles
// over the real serial link, writes the report and prints its summary.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/console_output.h"
#include "base/debug_trace.h"
#include "base/event_loop.h"
#include "base/output_target.h"
#include "base/path_join.h"
#include "base/product_version.h"
#include "base/profile_file.h"
#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/utf8_args.h"
#include "base/utf8_path.h"
#include "cli/tagscope-cli/cli_options.h"
#include "cli/tagscope-cli/cli_output.h"
#include "cli/tagscope-cli/junit_report.h"
#include "cli/tagscope-cli/run_summary.h"
#include "cli/tagscope-cli/terminal.h"
#include "link/port_identity.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/run_journal.h"
#include "monitor/engine/sequencer.h"
#include "monitor/engine/startup_load.h"
#include "monitor/settings/sendable_values.h"
#include "resources/string_tables.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

// A second request ends the program at once, as the platform would, but never leaves a report's
// temporary file behind.
void OnSecondInterrupt(int signal) {
  RemoveTemporaryFilesNow();
  RestoreStopSignals();
  std::raise(signal);
}

// Ctrl-C, SIGTERM and SIGHUP are the stop button; a second one ends the program at once.
void OnInterrupt(int) {
  interrupted = 1;
  InstallStopSignals(OnSecondInterrupt);
}

void Show(Host& host, int textId, const std::string& prefix = std::string()) {
  host.MessageBox(prefix + LoadText(textId), LoadText(str::kCaption), MsgButtons::kOk,
                  MsgIcon::kNone);
}

void Complain(const std::string& text) { PrintText(stderr, "tagscope-cli: %s\n", text.c_str()); }

bool InRun(const TestSequencer& seq) {
  return seq.RunState() == RunStateValue::kRunning ||
         seq.RunState() == RunStateValue::kStopRequested;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = Utf8FromPath(PathFromUtf8(path).parent_path());
  return folder.empty() ? "." : folder;
}

// Whether a file can be put at `path`: its folder exists and takes a new file, and the path is
// no folder, FIFO or device, nor a file the user may not write. Tried with the writer the report
// uses; nothing is left behind. `why` says what stood in the way.
bool TakesFile(const std::string& path, std::string& why) {
  AtomicFileWriter probe(path);
  why = probe.Why();
  return probe.ok();
}

// Whether two paths name one file: the same text, the same file under another spelling (./r.csv,
// a link, letter case on Windows), or, for files not there yet, the same place.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (a == b) return true;
  std::error_code ec;
  const fs::path pa = PathFromUtf8(a), pb = PathFromUtf8(b);
  if (fs::equivalent(pa, pb, ec)) return true;
  const fs::path ca = fs::weakly_canonical(fs::absolute(pa, ec), ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(fs::absolute(pb, ec), ec);
  return !ec && ca == cb;
}

struct NamedFile {
  const char* what;
  std::string path;
};

// The first two files of a run that are one file: an output written over another or over a file
// the run reads. False when every output has a file of its own.
bool OutputsCollide(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                    std::string& why) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].path.empty()) continue;
    for (std::size_t j = i + 1; j < outputs.size() + inputs.size(); ++j) {
      // A file the run reads counts only where it is: a report named "debug.ini" replaces none.
      const bool input = j >= outputs.size();
      const NamedFile& other = input ? inputs[j - outputs.size()] : outputs[j];
      std::error_code ec;
      if (other.path.empty() || (input && !std::filesystem::exists(PathFromUtf8(other.path), ec)))
        continue;
      if (SameFile(outputs[i].path, other.path)) {
        why = std::string(outputs[i].what) + " " + outputs[i].path + " and " + other.what + " " +
              other.path + " are one file";
        return true;
      }
    }
  }
  return false;
}

// Where the report goes when it cannot be written where it should: the working folder under the
// default name, then the system's temporary folder.
std::vector<std::string> FallbackFolders(const std::string& workingFolder) {
  std::vector<std::string> folders{workingFolder};
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (!ec && !temp.empty()) folders.push_back(Utf8FromPath(temp));
  return folders;
}

// Writes the report to `path`, or when that fails to the first fallback folder that takes it.
// The failure is shown with `path` and the place the report went instead; `written` is then that
// place, or empty when the report could be written nowhere. True when written at `path`.
bool WriteReportSomewhere(const TestSequencer& seq, const std::string& path,
                          const std::string& workingFolder, const std::tm& when, Host& host,
                          std::string& written) {
  written = path;
  if (seq.WriteReportTo(path, when)) return true;
  written.clear();
  host.MessageBox(LoadText(str::kReportNotWritten) + path, LoadText(str::kCaption), MsgButtons::kOk,
                  MsgIcon::kError);
  for (const std::string& folder : FallbackFolders(workingFolder)) {
    const std::string other = UnusedReportPath(folder, when);
    if (seq.WriteReportTo(other, when)) {
      written = other;
      Complain("the report was written to " + other + " instead");
      return false;
    }
  }
  Complain("the report could not be written anywhere");
  return false;
}

// The settings of the run. A file named by --settings is run with or not at all; the newest file
// of ./INI is read as the window reads it at start-up (a refused one gives the defaults).
bool LoadSettings(const CliOptions& options, const std::string& workingFolder,
                  MonitorSettings& live, std::string& countText, Host& host) {
  if (options.settingsFile.empty()) {
    std::string currentPath;
    LoadStartupSettingsFile(NewestSettingsFile(SettingsFolderOf(workingFolder)), live, currentPath,
                            countText, host);
    return true;
  }
  ProfileDocument doc;
  std::string why;
  if (!doc.Load(options.settingsFile, &why)) {
    Complain("cannot read the settings file " + options.settingsFile + " (" + why + ")");
    return false;
  }
  if (SettingsVersion(doc) < kMinSettingsVersion) {
    Complain(options.settingsFile +
             " is not a settings file this program runs with ([BASE] VERSION below " +
             std::to_string(kMinSettingsVersion) + "); nothing was run");
    return false;
  }
  // The document checked is the one run: the file is read once.
  ReadSettingsKeys(doc, live);
  countText = std::to_string(live.testCount);
  return true;
}

// --stop-after-failures: presses the stop button when the last `limit` cycles all failed (a
// cycle fails when any command of it that is enabled is not OK).
class ConsecutiveFailures : public RunObserver {
 public:
  ConsecutiveFailures(TestSequencer& seq, const MonitorSettings& settings, int limit)
      : seq_(seq), settings_(settings), limit_(limit) {}
  bool Hit() const { return hit_; }

  void CycleEnded(const TestSequencer&, const CycleRecord& r, const CycleDetail&) override {
    bool failed = false;
    for (int k = 0; k < kCommandCount; ++k) {
      failed = failed || (CommandEnabled(settings_, k) && r.cmd[k].result != CmdResult::kOk);
    }
    count_ = failed ? count_ + 1 : 0;
    if (hit_ || count_ < limit_) return;
    hit_ = true;
    seq_.OnButton(ctl::kStop);
    PrintText(stderr, "stopping after this cycle: %d consecutive failed cycles\n", count_);
    std::fflush(stderr);
  }

 private:
  TestSequencer& seq_;
  const MonitorSettings& settings_;
  int limit_;
  int count_ = 0;
  bool hit_ = false;
};

// Tells on the terminal how a wait for the lost port goes: an unattended run's log shows when the
// port was gone and under which name it came back.
class PortGapNotes : public RunObserver {
 public:
  explicit PortGapNotes(int seconds) : seconds_(seconds) {}

  void PortLost(const TestSequencer&, const PortGap& gap) override {
    Say("the port " + gap.lostPort + " was lost" +
        (gap.reason.empty() ? std::string() : " (" + gap.reason + ")") + " after " +
        std::to_string(gap.cyclesDone) + " cycles; waiting up to " + std::to_string(seconds_) +
        " s for it to come back");
  }
  void PortGapEnded(const TestSequencer&, const PortGap& gap) override {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", (gap.endWallMs - gap.startWallMs) / 1000.0);
    Say(gap.Returned() ? "the port is back as " + gap.returnedPort + " after " + seconds +
                             " s; preparing the device again"
                       : std::string("stopped waiting for the port after ") + seconds + " s");
  }

 private:
  static void Say(const std::string& text) {
    PrintText(stderr, "\n%s\n", text.c_str());
    std::fflush(stderr);
  }
  int seconds_;
};

// The last line of the summary, for a run that did not simply finish: how it ended and what of
// it was kept.
std::string EndOfRunText(const TestSequencer& seq, bool endless, bool paused, bool stopRule,
                         bool failed, bool reportWritten) {
  const int done = seq.Store().CyclesDone();
  const std::string cycles = std::to_string(done) + (done == 1 ? " cycle" : " cycles") +
                             (endless ? " of the last batch" : "");
  if (paused && stopRule) return "stopped by --stop-after-failures after " + cycles + "\n";
  if (paused) return "interrupted: stopped by a signal after " + cycles + "\n";
  if (!failed) return std::string();
  if (seq.Store().Records().empty()) {
    return "communication failure before a cycle was done: no report\n";
  }
  return "communication failure after " + cycles +
         (reportWritten ? "; the report holds them\n" : "\n");
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  // The options parser takes a whole argv, the program's name first.
  UseUtf8Console();
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::string language;
  if (!TakeLanguageOption(args, language, error)) {
    PrintText(stderr, "tagscope-cli: %s\n%s", error.c_str(), CliUsage());
    return kExitUsage;
  }
  InstallMonitorTexts(TextLanguageAtStart(language, "debug.ini"));
  if (args.empty()) {
    PutText(stderr, CliUsage());
    return kExitUsage;
  }
  std::vector<const char*> utf8Argv{"tagscope-cli"};
  for (const std::string& arg : args) utf8Argv.push_back(arg.c_str());
  if (!ParseCliOptions(static_cast<int>(utf8Argv.size()), utf8Argv.data(), options, error)) {
    PrintText(stderr, "tagscope-cli: %s\n%s", error.c_str(), CliUsage());
    return kExitUsage;
  }
  if (options.help) {
    PutText(stdout, CliHelp());
    return kExitFinished;
  }

  // A file-size limit makes a write fail (EFBIG), which the report's failure path handles, instead
  // of ending the program with a temporary file left.
  IgnoreFileSizeSignal();
  // Until the run starts a stop request ends the program at once, as the platform would, but
  // without leaving the temporary file of an output being tried.
  InstallStopSignals(OnSecondInterrupt);
  std::error_code ec;
  const std::string workingFolder = Utf8FromPath(std::filesystem::current_path(ec));
  DebugSwitches debug = ReadDebugSwitches(workingFolder);
  if (options.reconnectSeconds) debug.reconnect = *options.reconnectSeconds;

  EventLoop loop;
  ConsoleHost host(loop);
  RecordingView view;
  MonitorSettings live;
  std::string countText = std::to_string(live.testCount);
  if (!LoadSettings(options, workingFolder, live, countText, host)) return kExitUsage;
  if (options.port) live.name = *options.port;
  if (options.count) countText = *options.count;
  const std::optional<long long> count = ParseCount(countText);
  if (!count || *count < kMinTestCount || *count > kMaxTestCount) {
    Show(host, str::kBadTestCount);
    return kExitUsage;
  }
  if (const std::vector<UnsendableValue> bad = UnsendableValues(live); !bad.empty()) {
    host.MessageBox(UnsendableMessage(bad), LoadText(str::kCaption), MsgButtons::kOk,
                    MsgIcon::kError);
    return kExitUsage;
  }
  for (const std::string& refused : DialogRefusedValues(live)) Complain("warning: " + refused);

  // The final report goes where the batch reports go in the endless mode. Its folder is tried
  // before the first cycle: a long run must not find out at its end that it cannot be kept.
  const std::string reportFolder = debug.infinite != 0 ? debug.csvAutoSave : workingFolder;
  const std::string probePath = options.reportPath.empty()
                                    ? UnusedReportPath(reportFolder, LocalTime(std::time(nullptr)))
                                    : options.reportPath;
  // No output of the run may be written over another one or over a file the run reads.
  const std::string tracePath = debug.log != 0 ? JoinPath(debug.path, "rs485.log") : "";
  const std::string settingsPath = options.settingsFile.empty()
                                       ? NewestSettingsFile(SettingsFolderOf(workingFolder))
                                       : options.settingsFile;
  const std::string debugIni = DebugIniPath(workingFolder);
  std::string why;
  if (OutputsCollide({{"the report", probePath},
                      {"the HTML report", options.htmlPath},
                      {"the summary file", options.summaryJson},
                      {"the JUnit file", options.junitPath},
                      {"the trace", tracePath}},
                     {{"the settings file", settingsPath}, {"debug.ini", debugIni}}, why)) {
    Complain(why + "; nothing was run");
    return kExitUsage;
  }
  if (!TakesFile(probePath, why)) {
    host.MessageBox(LoadText(str::kReportNotWritten) + probePath, LoadText(str::kCaption),
                    MsgButtons::kOk, MsgIcon::kError);
    Complain(why.empty() ? "the folder " + FolderOf(probePath) +
                               " does not exist or takes no file; nothing was run"
                         : why + "; nothing was run");
    return kExitReport;
  }
  if (!options.summaryJson.empty() && !TakesFile(options.summaryJson, why)) {
    Complain("the summary file " + options.summaryJson + " cannot be written (" +
             (why.empty() ? "its folder " + FolderOf(options.summaryJson) +
                                " does not exist or takes no file"
                          : why) +
             "); nothing was run");
    return kExitReport;
  }
  if (!options.htmlPath.empty() && !TakesFile(options.htmlPath, why)) {
    Complain("the HTML report " + options.htmlPath + " cannot be written (" +
             (why.empty()
                  ? "its folder " + FolderOf(options.htmlPath) + " does not exist or takes no file"
                  : why) +
             "); nothing was run");
    return kExitReport;
  }
  // The trace is appended line by line during the run: a FIFO or a device there would block
  // the run or swallow it, a read-only file would lose it.
  std::string traceTarget;
  if (!tracePath.empty() && !CheckOutputFile(tracePath, traceTarget, why)) {
    Complain("the trace cannot be written (" + why + "); nothing was run");
    return kExitReport;
  }
  if (!options.junitPath.empty() && !TakesFile(options.junitPath, why)) {
    Complain("the JUnit file " + options.junitPath + " cannot be written (" +
             (why.empty()
                  ? "its folder " + FolderOf(options.junitPath) + " does not exist or takes no file"
                  : why) +
             "); nothing was run");
    return kExitReport;
  }

  SerialLink link(kMonitorPartialLinePauseMs);
  TestSequencer seq(host, link, view, live, debug);
  seq.versionText = VersionText();
  host.onTimer = [&seq](int id) { seq.OnTimer(id); };
  const auto notify = [&loop, &seq](LinkNotification n) {
    loop.Post([&seq, n = std::move(n)] { seq.OnResponse(n); });
  };
  switch (OpenMainPort(live, link, notify, debug, host, view, AdapterPortOfSystem)) {
    case PortOpenResult::kOpened:
      break;
    case PortOpenResult::kNoPort:
      Show(host, str::kNoPort);
      return kExitPort;
    case PortOpenResult::kFailed:
      return kExitPort;
  }
  // A lost port is looked for by what stays the same across a replug, noted while it is open.
  const PortIdentity identity = IdentifyPort(live.name);
  seq.reopenPort = [&]() -> std::optional<std::string> {
    const std::string name = ReturnedPort(identity);
    // The frame trace stays on across the reopening.
    if (name.empty() || !link.Open(name, LineOf(live), notify)) return std::nullopt;
    return name;
  };
  PortGapNotes gapNotes(debug.reconnect);
  if (debug.reconnect > 0) seq.observers.push_back(&gapNotes);
  // The run goes on after a batch report that failed; its records go into the next one.
  seq.onAutoReport = [&host](const std::string& path, bool written) {
    if (written) {
      PrintText(stderr, "report: %s\n", path.c_str());
    } else {
      host.MessageBox(LoadText(str::kReportNotWritten) + path + LoadText(str::kReportKept),
                      LoadText(str::kCaption), MsgButtons::kOk, MsgIcon::kWarning);
    }
  };

  // The journal goes beside the report, named by the run's start. It is made before the first
  // request: a run that cannot be journalled does not start.
  RunJournal journal;
  const std::string journalPath =
      UnusedJournalPath(options.reportPath.empty() ? reportFolder : FolderOf(options.reportPath),
                        LocalTime(std::time(nullptr)));
  if (!journal.Create(journalPath)) {
    link.Close();
    Complain("the journal " + journalPath + " cannot be made; nothing was run");
    return kExitReport;
  }
  seq.observers.push_back(&journal);
  // The HTML shows the journal's details when the journal is whole.
  seq.journalPath = [&journal] { return journal.Healthy() ? journal.Path() : std::string(); };
  std::optional<ConsecutiveFailures> stopRule;
  if (options.stopAfterFailures) {
    stopRule.emplace(seq, live, *options.stopAfterFailures);
    seq.observers.push_back(&*stopRule);
  }
  const std::string startTime = IsoLocalTime(seq.wallClockMs());

  InstallStopSignals(OnInterrupt);
  const bool progress = !options.quiet && StdoutIsTerminal();
  seq.SetCountText(std::to_string(*count));
  seq.OnButton(ctl::kStart);
  bool stopSent = false;
  std::size_t drawn = 0;
  while (InRun(seq)) {
    loop.RunUntil([&] { return !InRun(seq) || (interrupted && !stopSent); }, 200);
    if (interrupted && !stopSent && seq.RunState() == RunStateValue::kRunning) {
      seq.OnButton(ctl::kStop);
      stopSent = true;
      // Said at once: with long waits between commands the cycle may take many seconds more.
      if (progress) PutText(stdout, "\n");
      std::fflush(stdout);
      drawn = 0;
      PutText(stderr, "stopping after this cycle…\n");
      std::fflush(stderr);
    }
    if (progress) {
      const std::string line = ProgressLine(seq);
      PrintText(stdout, "\r%s%s", line.c_str(),
                std::string(drawn > line.size() ? drawn - line.size() : 0, ' ').c_str());
      std::fflush(stdout);
      drawn = line.size();
    }
  }
  if (progress) PutText(stdout, "\n");
  link.Close();

  const bool failed = seq.RunState() == RunStateValue::kIdle;
  const bool paused = seq.RunState() == RunStateValue::kPaused;
  const bool stoppedByRule = paused && stopRule && stopRule->Hit();
  const bool records = !seq.Store().Records().empty();
  // What the run did is kept whatever ended it; only a batch of the endless mode without a single
  // cycle has nothing to keep (its predecessors are in their own reports).
  std::string written;
  bool reported = true;
  if ((debug.infinite == 0 && !failed) || records) {
    const std::tm when = LocalTime(std::time(nullptr));
    // The default name goes by the second: in the endless mode the last batch's automatic report
    // may carry it already, and it stays.
    const std::string reportPath =
        options.reportPath.empty() ? UnusedReportPath(reportFolder, when) : options.reportPath;
    reported = WriteReportSomewhere(seq, reportPath, workingFolder, when, host, written);
    // The HTML report of the same moment, from the same data as the CSV.
    if (!options.htmlPath.empty() &&
        !seq.WriteHtmlReportTo(options.htmlPath, when, options.limits)) {
      Complain("the HTML report cannot be written: " + options.htmlPath);
      reported = false;
    }
  } else if (debug.infinite != 0) {
    Complain("the last batch holds no cycle: no report of it");
  }
  PutText(stdout, SummaryText(seq, written));
  if (reported && !options.htmlPath.empty() && !written.empty()) {
    PrintText(stdout, "html report: %s\n", options.htmlPath.c_str());
  }
  PutText(stdout,
          EndOfRunText(seq, debug.infinite != 0, paused, stoppedByRule, failed, !written.empty()));
  journal.Ended(written);
  const VerdictLimits& limits = options.limits;
  int status = kExitFinished;
  if (failed) {
    status = kExitCommunication;
  } else if (!reported) {
    status = kExitReport;
  } else if (stoppedByRule) {
    status = kExitStopRule;
  } else if (paused) {
    status = kExitInterrupted;
  } else {
    if (limits.minPass) {
      for (const std::string& command : CommandsBelow(seq, live, *limits.minPass)) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%g", *limits.minPass);
        Complain("pass ratio below " + std::string(percent) + "%: " + command);
      }
    }
    for (int k = 0; k < kCommandCount; ++k) {
      const Verdict v = VerdictOf(seq.Store(), live, limits, k);
      // A missed pass ratio was told above, with the commands below it.
      for (std::size_t i = 0; i < v.misses.size(); ++i) {
        if (v.misses[i].kind != VerdictMiss::Kind::kPassRatio) {
          Complain(std::string(kCommandNames[k]) + ": " + v.failures[i]);
        }
      }
      if (!v.pass) status = kExitBelowMinPass;
    }
  }
  const bool gated = status == kExitFinished || status == kExitBelowMinPass;
  if (!options.summaryJson.empty()) {
    SummaryContext context;
    context.reportPath = written;
    context.exitStatus = status;
    context.limits = limits;
    context.stopAfterFailures = options.stopAfterFailures;
    context.stoppedByRule = stoppedByRule;
    context.journalPath = journal.Healthy() ? journal.Path() : std::string();
    context.reconnectSeconds = debug.reconnect;
    if (!WriteSummaryJson(options.summaryJson, seq, live, context)) {
      Complain("the summary file " + options.summaryJson + " could not be written");
      if (gated) status = kExitReport;
    }
  }
  if (!options.junitPath.empty()) {
    JunitContext context;
    context.limits = limits;
    context.startTime = startTime;
    context.reportPath = written;
    if (failed) context.runError = EndOfRunText(seq, false, false, false, true, !written.empty());
    while (!context.runError.empty() && context.runError.back() == '\n') {
      context.runError.pop_back();
    }
    if (!ReplaceFileAtomically(options.junitPath, JunitXml(seq, live, context))) {
      Complain("the JUnit file " + options.junitPath + " could not be written");
      if (gated) status = kExitReport;
    }
  }
  // The journal is what is left of cycles no report holds: it goes only when none is left so.
  const bool allReported = !written.empty() || !records;
  if (!journal.Healthy()) Complain("the journal " + journal.Path() + " could not be written whole");
  if (options.keepJournal || !allReported) {
    journal.Close();
    PrintText(stdout, "journal: %s\n", journal.Path().c_str());
  } else if (!journal.Remove()) {
    Complain("the journal " + journal.Path() + " could not be removed");
  }
  return status;
}
