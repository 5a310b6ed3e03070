// tagscope-cli: the monitoring run of the monitoring program without its window. It starts like
// the program (debug.ini and ./INI of the current directory), runs the preparation and the cycles
// over the real serial link, writes the report and prints its summary.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/utf8_args.h"
#include "base/utf8_path.h"
#include "cli/tagscope-cli/cli_options.h"
#include "cli/tagscope-cli/cli_output.h"
#include "cli/tagscope-cli/terminal.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/startup_load.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Ctrl-C is the stop button; a second one ends the program at once.
void OnInterrupt(int) {
  interrupted = 1;
  std::signal(SIGINT, SIG_DFL);
}

void Show(Host& host, int textId, const std::string& prefix = std::string()) {
  host.MessageBox(prefix + LoadText(textId), LoadText(str::kCaption), MsgButtons::Ok,
                  MsgIcon::None);
}

bool InRun(const TestSequencer& seq) {
  return seq.RunState() == kStateRunning || seq.RunState() == kStateStopRequested;
}

}  // namespace

int main(int argc, char** argv) {
  SetStringTable(MonitorStringTable());
  CliOptions options;
  std::string error;
  // The options parser takes a whole argv, the program's name first.
  UseUtf8Console();
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::vector<const char*> utf8Argv{"tagscope-cli"};
  for (const std::string& arg : args) utf8Argv.push_back(arg.c_str());
  if (!ParseCliOptions(static_cast<int>(utf8Argv.size()), utf8Argv.data(), options, error)) {
    std::fprintf(stderr, "tagscope-cli: %s\n%s", error.c_str(), CliUsage());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(CliUsage(), stdout);
    return kExitFinished;
  }

  std::error_code ec;
  const std::string workingFolder = Utf8FromPath(std::filesystem::current_path(ec));
  const DebugSwitches debug = ReadDebugSwitches(workingFolder);

  EventLoop loop;
  ConsoleHost host(loop);
  RecordingView view;
  MonitorSettings live;
  std::string currentPath;
  std::string countText = std::to_string(live.testCount);
  const std::string settingsFile = options.settingsFile.empty()
                                       ? NewestSettingsFile(SettingsFolderOf(workingFolder))
                                       : options.settingsFile;
  if (LoadStartupSettingsFile(settingsFile, live, currentPath, countText, host) ==
      StartupFileResult::kRefused) {
    return kExitUsage;
  }
  if (options.port) live.name = *options.port;
  if (options.count) countText = *options.count;
  const std::optional<long long> count = ParseCount(countText);
  if (!count || *count < kMinTestCount || *count > kMaxTestCount) {
    Show(host, str::kBadTestCount);
    return kExitUsage;
  }

  SerialLink link(kMonitorPartialLinePauseMs);
  TestSequencer seq(host, link, view, live, debug);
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
  seq.onAutoReport = [](const std::string& path, bool written) {
    if (written) std::fprintf(stderr, "report: %s\n", path.c_str());
  };

  std::signal(SIGINT, OnInterrupt);
  const bool progress = !options.quiet && StdoutIsTerminal();
  seq.SetCountText(std::to_string(*count));
  seq.OnButton(ctl::kStart);
  bool stopSent = false;
  std::size_t drawn = 0;
  while (InRun(seq)) {
    loop.RunUntil([&] { return !InRun(seq) || (interrupted && !stopSent); }, 200);
    if (interrupted && !stopSent && seq.RunState() == kStateRunning) {
      seq.OnButton(ctl::kStop);
      stopSent = true;
    }
    if (progress) {
      const std::string line = ProgressLine(seq);
      std::printf("\r%s%s", line.c_str(),
                  std::string(drawn > line.size() ? drawn - line.size() : 0, ' ').c_str());
      std::fflush(stdout);
      drawn = line.size();
    }
  }
  if (progress) std::printf("\n");
  link.Close();

  if (seq.RunState() == kStateIdle) return kExitCommunication;

  std::string reportPath = options.reportPath;
  const std::tm when = LocalTime(std::time(nullptr));
  // The default name goes by the second: in the endless mode the last batch's automatic report
  // may carry it already, and it stays.
  if (reportPath.empty()) reportPath = UnusedReportPath(workingFolder, when);
  const bool written = seq.WriteReportTo(reportPath, when);
  std::fputs(SummaryText(seq, written ? reportPath : std::string()).c_str(), stdout);
  if (!written) {
    host.MessageBox(LoadText(str::kReportNotWritten) + reportPath, LoadText(str::kCaption),
                    MsgButtons::Ok, MsgIcon::Error);
    return kExitReport;
  }
  return seq.RunState() == kStatePaused ? kExitInterrupted : kExitFinished;
}
