/*
 * Runs the test sequencer once against a serial port, without a window, and gathers the run's
 * figures. Two wrappers, one around the link and one around the journal, pass the sequencer's
 * calls on and note times on the way. Answers arrive on the link's read thread and are posted to
 * the event loop, where the sequencer handles them and issues its next requests. Once the run has
 * ended the link is closed, and only then are the recorded times read, the figures copied and the
 * report written.
 */
#include "bench/harness/engine_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/event_loop.h"
#include "base/product_version.h"
#include "base/recording_view.h"
#include "base/string_table.h"
#include "link/device_frame.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/run_journal.h"
#include "monitor/engine/sequencer.h"
#include "resources/string_tables.h"

namespace {

// PrintHops subtracts these times from the simulator's, taken in another process, so the clock
// must be one that both processes share, not one that starts with the process.
uint64_t NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The link as the sequencer sees it, with the time of every request handed to it.
class TimingLink : public Link {
 public:
  explicit TimingLink(Link& inner) : inner_(inner) {}
  bool Open(const std::string& port, const LineSettings& line, LinkNotify notify) override {
    return inner_.Open(port, line, std::move(notify));
  }
  void Close() override { inner_.Close(); }
  bool SetLineSettings(const LineSettings& line) override { return inner_.SetLineSettings(line); }
  void SendRequest(uint8_t id, uint8_t command, const uint8_t* data, std::size_t n) override {
    // Taken before the frame is encoded or written, so both count towards the write hop on either
    // path.
    if (record) sends.push_back(NowUs());
    if (directFd >= 0) {
      const std::string frame = EncodeRequest(id, command, data, n);
      if (write(directFd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) return;
    }
    inner_.SendRequest(id, command, data, n);
  }
  using Link::SendRequest;
  void EnableTrace(const std::string& folder) override { inner_.EnableTrace(folder); }
  bool IsOpen() const override { return inner_.IsOpen(); }

  bool record = false;
  // -1 sends everything through the inner link; otherwise RunEngine opens and closes the
  // descriptor.
  int directFd = -1;
  std::vector<uint64_t> sends;

 private:
  Link& inner_;
};

// The journal as the sequencer sees it, with the time each of its cycle lines took on the loop
// thread (building, appending and, once a second, the disk sync).
class TimedJournal : public RunObserver {
 public:
  explicit TimedJournal(RunObserver& inner) : inner_(inner) {}
  void RunStarted(const TestSequencer& seq) override { inner_.RunStarted(seq); }
  void Prepared(const TestSequencer& seq) override { inner_.Prepared(seq); }
  void CycleEnded(const TestSequencer& seq, const CycleRecord& record,
                  const CycleDetail& detail) override {
    const uint64_t start = NowUs();
    inner_.CycleEnded(seq, record, detail);
    const uint64_t took = NowUs() - start;
    // Cycle lines of 40, 900 and 50 us give a total of 990 and a maximum of 900.
    totalUs += took;
    if (took > maxUs) maxUs = took;
  }
  void BatchReported(const TestSequencer& seq, const std::string& path) override {
    inner_.BatchReported(seq, path);
  }
  void PortLost(const TestSequencer& seq, const PortGap& gap) override {
    inner_.PortLost(seq, gap);
  }
  void PortGapEnded(const TestSequencer& seq, const PortGap& gap) override {
    inner_.PortGapEnded(seq, gap);
  }

  uint64_t totalUs = 0;
  uint64_t maxUs = 0;

 private:
  RunObserver& inner_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// A journal that cannot be created or a port that cannot be opened returns early with the
// defaults, so `finished` stays false.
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
  SerialLink serial(kMonitorPartialLinePauseMs);
  TimingLink link(serial);
  const bool hops = !options.hopsPath.empty();
  link.record = hops;
  std::vector<uint64_t> notified;  // read thread only, read after Close
  std::vector<uint64_t> handled;   // loop thread only
  if (hops) {
    // Room for 1,048,576 times each, about 116,500 cycles at nine requests a cycle, so that
    // growing a vector does not disturb the intervals being measured.
    notified.reserve(1 << 20);
    handled.reserve(1 << 20);
    link.sends.reserve(1 << 20);
  }
  RecordingView view;
  TestSequencer seq(host, link, view, settings, debug);
  seq.versionText = VersionText();
  host.onTimer = [&seq](int id) { seq.OnTimer(id); };
  // Nobody is there to answer a message box, so each one is acknowledged at once.
  host.onMessage = [](const std::string&, const std::string&, MsgButtons, MsgIcon) {
    return MsgResult::kOk;
  };
  RunJournal journal;
  TimedJournal timedJournal(journal);
  if (!options.journalPath.empty()) {
    if (!journal.Create(options.journalPath)) return result;
    seq.observers.push_back(&timedJournal);
  }

  LineSettings line;
  line.baud = options.baud;
  // The listener runs on the read thread and must not touch the sequencer; it moves the
  // notification into a task for the loop. The first time is taken before posting, so the
  // difference between the two is the cost of the hand-off.
  const bool opened = link.Open(options.port, line, [&](LinkNotification n) {
    if (hops) notified.push_back(NowUs());
    loop.Post([&, n = std::move(n)] {
      if (hops) handled.push_back(NowUs());
      seq.OnResponse(n);
    });
  });
  if (!opened) return result;
  // Non-blocking, so a full port cannot stall the loop thread. If the open fails, directFd is -1
  // and requests take the writer thread as usual.
  if (options.directWrite)
    link.directFd = open(options.port.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);

  const auto start = std::chrono::steady_clock::now();
  seq.SetCountText(std::to_string(options.cycles));
  bool started = false;
  loop.Post([&] {
    seq.OnButton(ctl::kStart);
    started = true;
  });
  loop.RunUntil(
      [&] {
        // The sequencer is idle before the button press too; without `started` the wait could end
        // before the run begins. Idle after the start also ends the wait, but does not count as
        // finished.
        return started && (seq.RunState() == RunStateValue::kFinished ||
                           seq.RunState() == RunStateValue::kIdle);
      },
      3'600'000);
  result.runSeconds = SecondsSince(start);
  link.Close();
  if (!options.journalPath.empty()) {
    // Read before Remove, which takes the journal away so that its path is free for another run.
    result.journalHealthy = journal.Healthy();
    result.journalUs = static_cast<double>(timedJournal.totalUs);
    result.journalMaxUs = static_cast<double>(timedJournal.maxUs);
    journal.Remove();
  }
  if (link.directFd >= 0) close(link.directFd);
  // The handler refers to `seq`, which is destroyed before `host` because it was declared later.
  host.onTimer = nullptr;

  if (hops) {
    // Written only now, so that file output does not fall into the timed run. PrintHops matches
    // the lines of each kind to the simulator's answers and requests by position, so their order
    // matters.
    if (FILE* f = std::fopen(options.hopsPath.c_str(), "w")) {
      for (uint64_t t : notified) std::fprintf(f, "N %llu\n", static_cast<unsigned long long>(t));
      for (uint64_t t : handled) std::fprintf(f, "H %llu\n", static_cast<unsigned long long>(t));
      for (uint64_t t : link.sends) std::fprintf(f, "S %llu\n", static_cast<unsigned long long>(t));
      std::fclose(f);
    }
  }

  const MeasurementStore& store = seq.Store();
  result.finished = seq.RunState() == RunStateValue::kFinished;
  result.cycles = store.CyclesDone();
  for (int k = 0; k < kCommandCount; ++k) {
    result.successes[k] = store.Successes(k);
    result.executions[k] = store.Executions(k);
  }
  rusage usage{};
  // A process's peak never falls, so it has to be read before the report can raise it.
  if (getrusage(RUSAGE_SELF, &usage) == 0) result.peakRssKbBeforeReport = usage.ru_maxrss;
  if (!options.reportPath.empty()) {
    const std::tm when = LocalTime(std::time(nullptr));
    const auto reportStart = std::chrono::steady_clock::now();
    result.reportWritten = seq.WriteReportTo(options.reportPath, when);
    result.reportSeconds = SecondsSince(reportStart);
  }
  return result;
}
