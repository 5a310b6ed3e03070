#include "bench/harness/engine_run.h"

#include <chrono>
#include <ctime>

#include "base/event_loop.h"
#include "base/recording_view.h"
#include "base/string_table.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/sequencer.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

EngineRunResult RunEngine(const EngineRunOptions& options) {
  SetStringTable(MonitorStringTable());
  EngineRunResult result;

  MonitorSettings settings;
  settings.name = options.port;
  settings.speed = static_cast<int>(options.baud);
  settings.nextWait = options.nextWait;
  settings.testCount = options.cycles;
  const DebugSwitches debug;

  EventLoop loop;
  ConsoleHost host(loop);
  SerialLink link(kMonitorPartialLinePauseMs);
  RecordingView view;
  TestSequencer seq(host, link, view, settings, debug);
  host.onTimer = [&seq](int id) { seq.OnTimer(id); };
  host.onMessage = [](const std::string&, const std::string&, MsgButtons, MsgIcon) {
    return MsgResult::Ok;
  };

  LineSettings line;
  line.baud = options.baud;
  const bool opened = link.Open(options.port, line, [&loop, &seq](LinkNotification n) {
    loop.Post([&seq, n = std::move(n)] { seq.OnResponse(n); });
  });
  if (!opened) return result;

  const auto start = std::chrono::steady_clock::now();
  seq.SetCountText(std::to_string(options.cycles));
  bool started = false;
  loop.Post([&] {
    seq.OnButton(ctl::kStart);
    started = true;
  });
  loop.RunUntil(
      [&] { return started && (seq.RunState() == kStateFinished || seq.RunState() == kStateIdle); },
      3'600'000);
  result.runSeconds = SecondsSince(start);
  link.Close();
  host.onTimer = nullptr;

  const MeasurementStore& store = seq.Store();
  result.finished = seq.RunState() == kStateFinished;
  result.cycles = store.CyclesDone();
  for (int k = 0; k < kCommandCount; ++k) {
    result.successes[k] = store.Successes(k);
    result.executions[k] = store.Executions(k);
  }
  if (!options.reportPath.empty()) {
    const std::tm when = LocalTime(std::time(nullptr));
    const auto reportStart = std::chrono::steady_clock::now();
    result.reportWritten = seq.WriteReportTo(options.reportPath, when);
    result.reportSeconds = SecondsSince(reportStart);
  }
  return result;
}
