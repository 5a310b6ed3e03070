// corvane-bench: end-to-end figures of the exchange path against a timed simulated device on a
// pseudo-terminal. The simulator runs in this process and keeps the clock; every host (our engine
// over SerialLink, the console runner, the scripted peer) runs as a child process of its own.
//
//   corvane-bench [--cycles N] [--wire-cycles N] [--long-cycles N] [--peer-cycles N]
//                 [--peer SCRIPT] [--python PATH] [--tagscope-cli PATH] [--gui PATH]
//                 [--tagscope-report PATH] [--work DIR] [--no-spin]
//                 [--only turnaround|hops|floor|peer|wire|journal|latency|long|report|gui]
//   corvane-bench host --port P [--baud B] [--cycles N] [--next-wait MS] [--report FILE]
//
// Prints one figure a line, "name: value unit".
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/product_version.h"
#include "base/string_table.h"
#include "bench/harness/engine_run.h"
#include "bench/harness/exchange_figures.h"
#include "bench/harness/timed_device_server.h"
#include "bench/report_fixture.h"
#include "link/device_frame.h"
#include "link/serial_transport.h"
#include "monitor/engine/report_writer.h"
#include "monitor/settings/monitor_settings.h"
#include "resources/string_tables.h"

namespace {

constexpr uint32_t kBenchBaud = 230400;
// The simulator's thread polls without sleeping (--no-spin: it sleeps in ppoll like corvane-sim).
bool gSpin = true;
// CORVANE_BENCH_NO_RT=1: the simulator's thread at normal priority (an experiment).
bool gRealtime = true;

struct ChildResult {
  bool ran = false;
  int exitCode = -1;
  std::string out;
  long maxRssKb = 0;
};

// Runs `argv` with its standard output captured; the peak resident size comes from wait4.
ChildResult RunChild(const std::vector<std::string>& argv) {
  ChildResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid) {
    result.ran = true;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
  }
  return result;
}

// "key: value" of a child's output.
std::optional<double> Field(const std::string& out, const std::string& key) {
  const std::string tag = key + ": ";
  std::size_t pos = 0;
  while ((pos = out.find(tag, pos)) != std::string::npos) {
    if (pos == 0 || out[pos - 1] == '\n')
      return std::strtod(out.c_str() + pos + tag.size(), nullptr);
    pos += tag.size();
  }
  return std::nullopt;
}

std::string SelfPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

DeviceConfig BenchDevice() {
  DeviceConfig config;
  LineSettings line;
  line.baud = kBenchBaud;
  config.line = *CodesFromLine(line);
  return config;
}

// One simulated device, one host run against it.
struct Session {
  ChildResult child;
  ExchangeFigures figures;
  bool ok = false;
  double exitUs = 0;        // when the host had exited, on the simulator's clock
  double lastAnswerUs = 0;  // the last answer of the run
};

// The host's command line for the port the simulator serves.
using HostArgv = std::function<std::vector<std::string>(const std::string& port)>;

Session RunSessionWith(bool wireTime, const HostArgv& argvOf, uint32_t latencyTimerMs = 0) {
  Session s;
  TimedDeviceServer server(BenchDevice());
  server.latencyTimerMs = latencyTimerMs;
  if (!server.Start(wireTime, gSpin, gRealtime)) {
    std::fprintf(stderr, "corvane-bench: no pseudo-terminal\n");
    return s;
  }
  const std::vector<std::string> argv = argvOf(server.Path());
  if (gRealtime && !server.RealTime())
    std::fprintf(stderr, "corvane-bench: the simulator runs without real-time priority\n");
  s.child = RunChild(argv);
  s.exitUs = static_cast<double>(TimedDeviceServer::NowUs());
  server.Stop();
  if (!server.Answers().empty())
    s.lastAnswerUs = static_cast<double>(server.Answers().back().lastUs);
  s.figures = AnalyseExchanges(server, wireTime);
  // CORVANE_BENCH_DUMP=<folder>: every session's exchanges as CSV, for a closer look.
  if (const char* dump = std::getenv("CORVANE_BENCH_DUMP")) {
    static int session = 0;
    const std::string path = std::string(dump) + "/session" + std::to_string(++session) + ".csv";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fprintf(f, "kind,cmd,first_us,last_us,chars\n");
      for (const TimedDeviceServer::Event& e : server.Events()) {
        if (e.isRequest) {
          const auto& r = server.Requests()[e.index];
          std::fprintf(f, "S,%02X,%llu,%llu,%zu\n", r.command,
                       static_cast<unsigned long long>(r.firstUs),
                       static_cast<unsigned long long>(r.lastUs), r.chars);
        } else {
          const auto& a = server.Answers()[e.index];
          std::fprintf(f, "A,,,%llu,%zu\n", static_cast<unsigned long long>(a.lastUs), a.chars);
        }
      }
      std::fclose(f);
    }
  }
  s.ok = s.child.ran && s.child.exitCode == 0;
  if (!s.ok) {
    std::fprintf(stderr, "corvane-bench: %s exited with %d\n%s", argv[0].c_str(), s.child.exitCode,
                 s.child.out.c_str());
  }
  return s;
}

Session RunSession(bool wireTime, const std::vector<std::string>& hostArgvBeforePort,
                   const std::vector<std::string>& hostArgvAfterPort) {
  return RunSessionWith(wireTime, [&](const std::string& port) {
    std::vector<std::string> argv = hostArgvBeforePort;
    argv.push_back(port);
    argv.insert(argv.end(), hostArgvAfterPort.begin(), hostArgvAfterPort.end());
    return argv;
  });
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

void Print(const char* name, double value, const char* unit) {
  std::printf("%s: %.6g%s%s\n", name, value, *unit ? " " : "", unit);
  std::fflush(stdout);
}

void PrintMissing(const char* name, const char* why) {
  std::printf("%s: n/a (%s)\n", name, why);
  std::fflush(stdout);
}

// The four hops of a turnaround: the answer's last character to the link's listener (pty,
// read thread, line assembly), the listener to the loop thread, the engine's own work up to the
// next SendRequest, and from there to the request's first character at the simulator (encoding,
// the writer thread, pty).
void PrintHops(const TimedDeviceServer& server, const std::string& hopsFile, bool ran,
               const std::string& prefix) {
  std::vector<double> notified, handled, sent;
  if (FILE* f = std::fopen(hopsFile.c_str(), "r")) {
    char kind = 0;
    unsigned long long t = 0;
    while (std::fscanf(f, " %c %llu", &kind, &t) == 2) {
      (kind == 'N' ? notified : kind == 'H' ? handled : sent).push_back(static_cast<double>(t));
    }
    std::fclose(f);
  }
  const auto& events = server.Events();
  if (!ran || notified.size() != server.Answers().size() || handled.size() != notified.size() ||
      sent.size() != server.Requests().size()) {
    PrintMissing((prefix + "read_us_median").c_str(),
                 "the host's records do not match the simulator's");
    return;
  }
  std::vector<double> read, post, engine, write;
  for (std::size_t e = 1; e < events.size(); ++e) {
    if (!events[e].isRequest || events[e - 1].isRequest) continue;
    const std::size_t a = events[e - 1].index;
    const std::size_t q = events[e].index;
    read.push_back(notified[a] - static_cast<double>(server.Answers()[a].lastUs));
    post.push_back(handled[a] - notified[a]);
    engine.push_back(sent[q] - handled[a]);
    write.push_back(static_cast<double>(server.Requests()[q].firstUs) - sent[q]);
  }
  Print((prefix + "read_us_median").c_str(), Percentile(read, 0.5), "us");
  Print((prefix + "post_us_median").c_str(), Percentile(post, 0.5), "us");
  Print((prefix + "engine_us_median").c_str(), Percentile(engine, 0.5), "us");
  Print((prefix + "write_us_median").c_str(), Percentile(write, 0.5), "us");
  Print((prefix + "read_us_p99").c_str(), Percentile(read, 0.99), "us");
  Print((prefix + "post_us_p99").c_str(), Percentile(post, 0.99), "us");
  Print((prefix + "engine_us_p99").c_str(), Percentile(engine, 0.99), "us");
  Print((prefix + "write_us_p99").c_str(), Percentile(write, 0.99), "us");
}

// The least a host can do on this machine: one thread, the cycle's nine requests prepared in
// advance, each written as soon as the previous answer's line feed has been read. No validation,
// no engine, no thread hand-off: what is left of a turnaround is the pty and the wake-ups.
int FloorMain(int argc, char** argv) {
  std::string port;
  int cycles = 1000;
  uint32_t baud = kBenchBaud;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) port = argv[i + 1];
    if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::atoi(argv[i + 1]);
  }
  std::unique_ptr<SerialTransport> transport = CreateSerialTransport();
  if (!transport->Open(port)) return 1;
  LineSettings line;
  line.baud = baud;
  transport->Configure(line);
  const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> write = {0x02, 0x21, 0x00};
  write.insert(write.end(), block, block + 8);
  const std::vector<std::string> frames = {EncodeRequest(0, 0x20, {0x26, 0x01, 0x00}),
                                           EncodeRequest(0, 0xF1, {}),
                                           EncodeRequest(0, 0xDD, {}),
                                           EncodeRequest(0, 0x21, write),
                                           EncodeRequest(0, 0xF1, {}),
                                           EncodeRequest(0, 0xDD, {}),
                                           EncodeRequest(0, 0x21, {0x02, 0x20, 0x00}),
                                           EncodeRequest(0, 0xF1, {}),
                                           EncodeRequest(0, 0xDD, {})};
  uint8_t buffer[4096];
  for (int c = 0; c < cycles; ++c) {
    for (const std::string& frame : frames) {
      if (!transport->Write(reinterpret_cast<const uint8_t*>(frame.data()), frame.size())) return 1;
      for (bool done = false; !done;) {
        if (transport->WaitForData() != SerialTransport::WaitResult::kData) return 1;
        const std::size_t n = transport->Read(buffer, sizeof buffer);
        done = std::memchr(buffer, '\n', n) != nullptr;
      }
    }
  }
  transport->Close();
  return 0;
}

int HostMain(int argc, char** argv) {
  EngineRunOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) return 2;
    ++i;
    if (arg == "--port") {
      options.port = v;
    } else if (arg == "--baud") {
      options.baud = static_cast<uint32_t>(std::atol(v));
    } else if (arg == "--cycles") {
      options.cycles = std::atoi(v);
    } else if (arg == "--next-wait") {
      options.nextWait = std::atoi(v);
    } else if (arg == "--report") {
      options.reportPath = v;
    } else if (arg == "--hops") {
      options.hopsPath = v;
    } else if (arg == "--direct-write") {
      options.directWrite = std::atoi(v) != 0;
    } else if (arg == "--journal") {
      options.journalPath = v;
    } else {
      return 2;
    }
  }
  const EngineRunResult r = RunEngine(options);
  std::printf("finished: %d\ncycles: %d\nrun_s: %.6f\n", r.finished ? 1 : 0, r.cycles,
              r.runSeconds);
  for (int k = 0; k < 3; ++k) std::printf("pass_%d: %d/%d\n", k, r.successes[k], r.executions[k]);
  std::printf("rss_before_report_kb: %ld\n", r.peakRssKbBeforeReport);
  if (!options.journalPath.empty()) {
    std::printf("journal_ok: %d\njournal_us: %.0f\njournal_max_us: %.0f\n",
                r.journalHealthy ? 1 : 0, r.journalUs, r.journalMaxUs);
  }
  if (r.reportSeconds >= 0)
    std::printf("report_s: %.6f\nreport_written: %d\n", r.reportSeconds, r.reportWritten ? 1 : 0);
  return r.finished && (options.journalPath.empty() || r.journalHealthy) ? 0 : 1;
}

// The options of a run and the command lines of its hosts, shared by every figure family.
struct Bench {
  int cycles = 3000;
  int wireCycles = 400;
  int longCycles = 100000;
  int peerCycles = 1000;
  std::string peer;
  std::string python = "/usr/bin/python3";
  std::string cli;
  std::string gui;
  std::string report;  // tagscope-report
  std::string work = std::filesystem::temp_directory_path().string();
  // --only FAMILY: one family of figures alone (while working on what it measures).
  std::string only;
  std::string self;
  std::string baud = std::to_string(kBenchBaud);

  // A host's command line: the words before the port and those after it.
  using CommandLine = std::pair<std::vector<std::string>, std::vector<std::string>>;

  // Our engine as the host, in this program (`corvane-bench host`).
  CommandLine Engine(int n, const std::vector<std::string>& extra) const {
    std::vector<std::string> after = {"--baud",          baud,          "--cycles",
                                      std::to_string(n), "--next-wait", "0"};
    after.insert(after.end(), extra.begin(), extra.end());
    return {{self, "host", "--port"}, after};
  }

  // The console runner, when given, is the host of every figure: it is what ships. It runs in a
  // working folder of its own with a settings file for the run (no debug.ini there).
  CommandLine Host(int n, const std::string& report) const {
    if (cli.empty()) {
      return Engine(n, report.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{"--report", report});
    }
    const std::filesystem::path folder = std::filesystem::path(work) / "corvane-bench-cli";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    MonitorSettings settings;
    settings.speed = static_cast<int>(kBenchBaud);
    settings.nextWait = 0;
    settings.testCount = n;
    const std::string file = (folder / ("bench-" + std::to_string(n) + ".ini")).string();
    WriteSettingsFile(file, WorkingCopyOf(settings), static_cast<int>(VersionNumber()));
    const std::string out = report.empty() ? (folder / "report.csv").string() : report;
    return {{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string(), cli, "--quiet",
             "--settings", file, "--report", out, "--port"},
            {}};
  }

  // The one-thread floor host of `corvane-bench floor`.
  CommandLine Floor(int n) const {
    return {{self, "floor", "--port"}, {"--cycles", std::to_string(n)}};
  }
};

Session RunSession(bool wireTime, const Bench::CommandLine& host) {
  return RunSession(wireTime, host.first, host.second);
}

// The options into `bench`; false (after saying why) on an unknown one.
bool ParseOptions(int argc, char** argv, Bench& bench) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-spin") == 0) {
      gSpin = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvane-bench: %s needs a value\n", argv[i]);
      return false;
    }
    const std::string arg = argv[i];
    const std::string v = argv[++i];
    if (arg == "--cycles") {
      bench.cycles = std::atoi(v.c_str());
    } else if (arg == "--wire-cycles") {
      bench.wireCycles = std::atoi(v.c_str());
    } else if (arg == "--long-cycles") {
      bench.longCycles = std::atoi(v.c_str());
    } else if (arg == "--peer-cycles") {
      bench.peerCycles = std::atoi(v.c_str());
    } else if (arg == "--peer") {
      bench.peer = v;
    } else if (arg == "--python") {
      bench.python = v;
    } else if (arg == "--tagscope-cli") {
      bench.cli = v;
    } else if (arg == "--gui") {
      bench.gui = v;
    } else if (arg == "--tagscope-report") {
      bench.report = v;
    } else if (arg == "--work") {
      bench.work = v;
    } else if (arg == "--only") {
      bench.only = v;
    } else {
      std::fprintf(stderr, "corvane-bench: unknown option %s\n", arg.c_str());
      return false;
    }
  }
  bench.work = std::filesystem::absolute(bench.work).string();
  bench.self = SelfPath();
  return true;
}

// The machine's load changes from one session to the next, more than the margins of the goals:
// a ratio of two hosts is taken from `pairs` sessions of each, run in pairs one right after the
// other, the first host first in one pair and second in the next. The median ratio of a pair
// counts. `ratio` gives a pair's ratio from (first host's session, second host's session).
struct PairedRatio {
  bool ok = false;
  double median = 0;
  std::vector<double> ratios;
};

PairedRatio RunPairs(int pairs, const std::function<Session()>& first,
                     const std::function<Session()>& second,
                     const std::function<double(const Session&, const Session&)>& ratio) {
  PairedRatio result;
  for (int rep = 0; rep < pairs; ++rep) {
    Session a, b;
    if (rep % 2 == 0) {
      a = first();
      if (a.ok) b = second();
    } else {
      b = second();
      if (b.ok) a = first();
    }
    if (!a.ok || !b.ok || a.figures.cycles == 0 || b.figures.cycles == 0) return result;
    result.ratios.push_back(ratio(a, b));
  }
  result.ok = !result.ratios.empty();
  result.median = result.ok ? Percentile(result.ratios, 0.5) : 0;
  return result;
}

// Turnaround of our side: no wire time, so the answers arrive whole and at once. Our host and the
// floor host in five interleaved pairs: turnaround_over_floor is the median ratio of their
// turnaround medians; the other figures come from our host's session in the pair of the median.
void TurnaroundFigures(const Bench& bench) {
  std::vector<Session> ours;
  const PairedRatio r = RunPairs(
      5, [&] { return RunSession(false, bench.Host(bench.cycles, "")); },
      [&] { return RunSession(false, bench.Floor(bench.cycles)); },
      [&](const Session& o, const Session& f) {
        ours.push_back(o);
        return Percentile(o.figures.turnaroundUs, 0.5) / Percentile(f.figures.turnaroundUs, 0.5);
      });
  if (!r.ok || ours.empty()) {
    PrintMissing("turnaround_us_median", "the engine run failed");
    return;
  }
  const std::size_t median = static_cast<std::size_t>(
      std::find(r.ratios.begin(), r.ratios.end(), r.median) - r.ratios.begin());
  const Session& s = ours[median < ours.size() ? median : 0];
  Print("turnaround_over_floor", r.median, "");
  Print("turnaround_us_median", Percentile(s.figures.turnaroundUs, 0.5), "us");
  Print("turnaround_us_p99", Percentile(s.figures.turnaroundUs, 0.99), "us");
  Print("turnaround_us_max", Percentile(s.figures.turnaroundUs, 1.0), "us");
  Print("turnaround_us_mean", Mean(s.figures.turnaroundUs), "us");
  Print("cycle_us_nowire", s.figures.cycleUs, "us");
}

// Where a turnaround goes, hop by hop, with our engine host timing its own side; answers at once
// and on the wire. With CORVANE_BENCH_DIRECT_WRITE=1 the same again with the requests written
// from the loop thread instead of the writer thread (an experiment, not what ships).
void HopFigures(const Bench& bench) {
  const bool directToo = std::getenv("CORVANE_BENCH_DIRECT_WRITE") != nullptr;
  for (const bool direct : {false, true}) {
    if (direct && !directToo) break;
    for (const bool wireTime : {false, true}) {
      const std::string hopsFile =
          (std::filesystem::path(bench.work) / "corvane-bench-hops.txt").string();
      const auto [hb, ha] =
          bench.Engine(wireTime ? bench.wireCycles : bench.cycles,
                       {"--hops", hopsFile, "--direct-write", direct ? "1" : "0"});
      TimedDeviceServer server(BenchDevice());
      if (server.Start(wireTime, gSpin, gRealtime)) {
        std::vector<std::string> argv = hb;
        argv.push_back(server.Path());
        argv.insert(argv.end(), ha.begin(), ha.end());
        const ChildResult child = RunChild(argv);
        server.Stop();
        std::string prefix = wireTime ? "hop_wire_" : "hop_";
        if (direct) prefix = "direct_" + prefix;
        PrintHops(server, hopsFile, child.ran && child.exitCode == 0, prefix);
        if (direct) {
          const ExchangeFigures f = AnalyseExchanges(server, wireTime);
          Print(
              ("direct_" + std::string(wireTime ? "turnaround_wire" : "turnaround") + "_us_median")
                  .c_str(),
              Percentile(f.turnaroundUs, 0.5), "us");
          if (wireTime && f.wireUs > 0) {
            Print("direct_cycle_over_wire", f.cycleUs / f.wireUs, "");
          }
        }
      }
      std::error_code ec;
      std::filesystem::remove(hopsFile, ec);
    }
  }
}

// The floor of this machine's pty and scheduler, for scale.
void FloorFigures(const Bench& bench) {
  for (const bool wireTime : {false, true}) {
    const Session f = RunSession(wireTime, bench.Floor(wireTime ? bench.wireCycles : bench.cycles));
    if (!f.ok) continue;
    Print(wireTime ? "floor_turnaround_wire_us_median" : "floor_turnaround_us_median",
          Percentile(f.figures.turnaroundUs, 0.5), "us");
    Print(wireTime ? "floor_turnaround_wire_us_p99" : "floor_turnaround_us_p99",
          Percentile(f.figures.turnaroundUs, 0.99), "us");
    if (wireTime && f.figures.wireUs > 0) {
      Print("floor_cycle_over_wire", f.figures.cycleUs / f.figures.wireUs, "");
    }
  }
}

// The scripted peer on the same kind of line, in pairs with our host (three).
void PeerFigures(const Bench& bench) {
  if (bench.peer.empty()) {
    PrintMissing("peer_turnaround_ratio", "no peer script given");
    return;
  }
  std::vector<double> peerMedians, peerP99s;
  const PairedRatio r = RunPairs(
      3,
      [&] {
        return RunSession(false, {bench.python, bench.peer, "--port"},
                          {"--baud", bench.baud, "--cycles", std::to_string(bench.peerCycles)});
      },
      [&] { return RunSession(false, bench.Host(bench.peerCycles, "")); },
      [&](const Session& p, const Session& o) {
        const double peerMedian = Percentile(p.figures.turnaroundUs, 0.5);
        peerMedians.push_back(peerMedian);
        peerP99s.push_back(Percentile(p.figures.turnaroundUs, 0.99));
        return peerMedian / Percentile(o.figures.turnaroundUs, 0.5);
      });
  if (!r.ok) {
    PrintMissing("peer_turnaround_ratio", "the peer run failed");
    return;
  }
  Print("peer_turnaround_us_median", Percentile(peerMedians, 0.5), "us");
  Print("peer_turnaround_us_p99", Percentile(peerP99s, 0.5), "us");
  Print("peer_turnaround_ratio", r.median, "");
}

// The cycle against the wire: answers paced at the bit rate, requests given their wire time.
// cycle_over_floor_wire: our host's cycle over the floor host's, five pairs; the other figures
// come from the session of our host in the pair of the median ratio.
void WireFigures(const Bench& bench) {
  std::vector<Session> ours;
  std::vector<double> turnaroundRatios;
  const PairedRatio r = RunPairs(
      5, [&] { return RunSession(true, bench.Host(bench.wireCycles, "")); },
      [&] { return RunSession(true, bench.Floor(bench.wireCycles)); },
      [&](const Session& o, const Session& f) {
        ours.push_back(o);
        turnaroundRatios.push_back(Percentile(o.figures.turnaroundUs, 0.5) /
                                   Percentile(f.figures.turnaroundUs, 0.5));
        return o.figures.cycleUs / f.figures.cycleUs;
      });
  if (!r.ok) {
    PrintMissing("cycle_over_floor_wire", "the engine run failed");
    PrintMissing("cycle_over_wire", "the engine run failed");
    return;
  }
  Print("cycle_over_floor_wire", r.median, "");
  Print("turnaround_wire_over_floor", Percentile(turnaroundRatios, 0.5), "");
  const std::size_t median = static_cast<std::size_t>(
      std::find(r.ratios.begin(), r.ratios.end(), r.median) - r.ratios.begin());
  const Session& wire = ours[median < ours.size() ? median : 0];
  Print("cycle_over_wire", wire.figures.cycleUs / wire.figures.wireUs, "");
  Print("cycle_ms", wire.figures.cycleUs / 1000, "ms");
  Print("wire_ms", wire.figures.wireUs / 1000, "ms");
  Print("turnaround_wire_us_median", Percentile(wire.figures.turnaroundUs, 0.5), "us");
  Print("turnaround_wire_us_p99", Percentile(wire.figures.turnaroundUs, 0.99), "us");
  Print("turnaround_wire_us_mean", Mean(wire.figures.turnaroundUs), "us");
  Print("cycle_host_ms", wire.figures.hostUsPerCycle / 1000, "ms");
  // Our side alone: the wire plus the host's turnarounds, without the simulator's own lateness.
  Print("cycle_over_wire_host_only",
        (wire.figures.wireUs + wire.figures.hostUsPerCycle) / wire.figures.wireUs, "");
  Print("sim_late_us_median", Percentile(wire.figures.simLateUs, 0.5), "us");
  Print("sim_late_us_mean", Mean(wire.figures.simLateUs), "us");
}

// What the run's journal costs a cycle: our engine host with the journal (a line appended per
// cycle, the disk synced once a second, as the console runner does) over the same host without
// it, in five interleaved pairs; answers at once (where the cycle is shortest and a cost shows
// most) and on the wire.
void JournalFigures(const Bench& bench) {
  const std::filesystem::path journal = std::filesystem::path(bench.work) / "corvane-bench.journal";
  for (const bool wireTime : {false, true}) {
    const int n = wireTime ? bench.wireCycles : bench.cycles;
    std::vector<double> shares, maxUs;
    const PairedRatio r = RunPairs(
        5,
        [&] {
          std::error_code ec;
          std::filesystem::remove(journal, ec);
          return RunSession(wireTime, bench.Engine(n, {"--journal", journal.string()}));
        },
        [&] { return RunSession(wireTime, bench.Engine(n, {})); },
        [&](const Session& with, const Session& without) {
          const double us = Field(with.child.out, "journal_us").value_or(0);
          const double runUs = Field(with.child.out, "run_s").value_or(0) * 1e6;
          if (runUs > 0) shares.push_back(us / runUs);
          maxUs.push_back(Field(with.child.out, "journal_max_us").value_or(0));
          return with.figures.cycleUs / without.figures.cycleUs;
        });
    const std::string w = wireTime ? "_wire" : "";
    if (!r.ok) {
      PrintMissing(("journal_cost" + w).c_str(), "a run failed");
      continue;
    }
    Print(("journal_cost" + w).c_str(), r.median - 1, "");
    Print(("journal_share" + w).c_str(), Percentile(shares, 0.5), "");
    Print(("journal_max_us" + w).c_str(), Percentile(maxUs, 0.5), "us");
  }
}

// What a USB adapter's latency timer costs a cycle: on the wire, our host, the answers held as an
// adapter holds them at 16 ms (the common default) and at 1 ms (what the low-latency flag gets
// from ftdi_sio), against none, three interleaved pairs each.
void LatencyFigures(const Bench& bench) {
  const int n = std::max(1, bench.wireCycles / 8);
  for (const uint32_t ms : {16u, 1u}) {
    const std::string name = "latency" + std::to_string(ms);
    double held = 0, plain = 0;
    const PairedRatio r = RunPairs(
        3,
        [&] {
          return RunSessionWith(
              true,
              [&](const std::string& port) {
                const Bench::CommandLine host = bench.Host(n, "");
                std::vector<std::string> argv = host.first;
                argv.push_back(port);
                argv.insert(argv.end(), host.second.begin(), host.second.end());
                return argv;
              },
              ms);
        },
        [&] { return RunSession(true, bench.Host(n, "")); },
        [&](const Session& h, const Session& p) {
          held += h.figures.cycleUs / 3;
          plain += p.figures.cycleUs / 3;
          return h.figures.cycleUs / p.figures.cycleUs;
        });
    if (!r.ok) {
      PrintMissing(("cycle_ms_" + name).c_str(), "a run failed");
      continue;
    }
    Print(("cycle_ms_" + name).c_str(), held / 1000, "ms");
    Print(("cycle_ms_" + name + "_none").c_str(), plain / 1000, "ms");
    Print(("cycle_over_no_" + name).c_str(), r.median, "");
  }
}

// A long run: peak memory and the report.
void LongRunFigures(const Bench& bench) {
  const std::string report =
      (std::filesystem::path(bench.work) / "corvane-bench-100k.csv").string();
  const Session lng = RunSession(false, bench.Host(bench.longCycles, report));
  if (lng.ok) {
    Print("rss_100k_mb", static_cast<double>(lng.child.maxRssKb) / 1024.0, "MB");
    if (const std::optional<double> kb = Field(lng.child.out, "rss_before_report_kb")) {
      Print("rss_100k_before_report_mb", *kb / 1024.0, "MB");
    }
    if (const std::optional<double> s = Field(lng.child.out, "report_s")) {
      Print("report_100k_s", *s, "s");
    } else {
      // The console runner does not time its report: take the time from the last answer of the
      // run to the runner's exit, which holds closing the link, the report and the summary.
      Print("report_100k_s", (lng.exitUs - lng.lastAnswerUs) / 1e6, "s");
    }
    Print("turnaround_100k_us_median", Percentile(lng.figures.turnaroundUs, 0.5), "us");
    Print("turnaround_100k_us_p99", Percentile(lng.figures.turnaroundUs, 0.99), "us");
    if (const std::optional<double> s = Field(lng.child.out, "run_s")) Print("run_100k_s", *s, "s");
  } else {
    PrintMissing("rss_100k_mb", "the long run failed");
  }
  std::error_code ec;
  std::filesystem::remove(report, ec);
}

// The HTML page of a report of 1,000,000 cycles, one in twenty with an NG: the peak memory of
// tagscope-report, which must not grow with the run's length, and its time.
void ReportPageFigures(const Bench& bench) {
  if (bench.report.empty()) {
    PrintMissing("report_1m_rss_mb", "no --tagscope-report");
    return;
  }
  constexpr int kCycles = 1000000;
  const std::filesystem::path folder = std::filesystem::path(bench.work);
  const std::string csv = (folder / "corvane-bench-1m.csv").string();
  const std::string html = (folder / "corvane-bench-1m.html").string();
  SetStringTable(MonitorStringTable());
  auto run = std::make_unique<BenchRun>(kCycles, 20);
  const bool written = WriteReport(csv, BenchRun::When(), run->Data());
  run.reset();
  if (!written) {
    PrintMissing("report_1m_rss_mb", "the report could not be written");
    return;
  }
  const double start = static_cast<double>(TimedDeviceServer::NowUs());
  const ChildResult child = RunChild({bench.report, csv, html});
  const double seconds = (static_cast<double>(TimedDeviceServer::NowUs()) - start) / 1e6;
  if (child.ran && child.exitCode == 0) {
    Print("report_1m_rss_mb", static_cast<double>(child.maxRssKb) / 1024.0, "MB");
    Print("report_1m_s", seconds, "s");
  } else {
    PrintMissing("report_1m_rss_mb", "tagscope-report failed");
  }
  std::error_code ec;
  std::filesystem::remove(csv, ec);
  std::filesystem::remove(html, ec);
}

// The window's command line for a run of `n` cycles on `port`, its settings file written into
// `folder` first.
std::vector<std::string> GuiArgv(const Bench& bench, const std::filesystem::path& folder,
                                 const std::string& port, int n) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder / "INI", ec);
  MonitorSettings settings;
  settings.name = port;
  settings.speed = static_cast<int>(kBenchBaud);
  settings.nextWait = 0;
  settings.testCount = n;
  WriteSettingsFile((folder / "INI" / kDefaultSettingsFileName).string(), WorkingCopyOf(settings),
                    static_cast<int>(VersionNumber()));
  // CORVANE_BENCH_GUI_PREFIX: a profiler's command line to run the window under.
  std::vector<std::string> argv;
  if (const char* prefix = std::getenv("CORVANE_BENCH_GUI_PREFIX")) {
    std::string word;
    for (const char* c = prefix;; ++c) {
      if (*c == ' ' || *c == '\0') {
        if (!word.empty()) argv.push_back(word);
        word.clear();
        if (*c == '\0') break;
      } else {
        word += *c;
      }
    }
  }
  argv.insert(argv.end(), {bench.gui, "--folder", folder.string()});
  return argv;
}

// The window against the console runner, same settings, in five pairs: first with answers at
// once (the programs' own pace, where a repaint per answer would show most), then on the wire,
// then at once with the chart window open beside the main window.
void GuiFigures(const Bench& bench) {
  if (bench.gui.empty()) {
    PrintMissing("gui_over_headless", "no offscreen tagscope given");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path guiFolder = std::filesystem::path(bench.work) / "corvane-bench-gui";
  constexpr int kPairs = 5;
  for (const auto& [wireTime, chart] : {std::pair{false, false}, {true, false}, {false, true}}) {
    const int n = wireTime ? bench.wireCycles : bench.cycles;
    if (chart) {
      setenv("CORVANE_BENCH_GUI_CHART", "1", 1);
    } else {
      unsetenv("CORVANE_BENCH_GUI_CHART");
    }
    double guiCycle = 0, cliCycle = 0, repaints = 0, paints = 0, repaintUs = 0;
    const PairedRatio r = RunPairs(
        kPairs, [&] { return RunSession(wireTime, bench.Host(n, "")); },
        [&] {
          return RunSessionWith(wireTime, [&](const std::string& port) {
            return GuiArgv(bench, guiFolder, port, n);
          });
        },
        [&](const Session& c, const Session& g) {
          std::fprintf(stderr,
                       "corvane-bench: a cycle of the window %.0f us, of the console runner %.0f "
                       "us\n",
                       g.figures.cycleUs, c.figures.cycleUs);
          guiCycle += g.figures.cycleUs / kPairs;
          cliCycle += c.figures.cycleUs / kPairs;
          const double cyclesDone = Field(g.child.out, "cycles").value_or(1);
          repaints += Field(g.child.out, "update_requests").value_or(0) / cyclesDone / kPairs;
          paints += Field(g.child.out, "paint_events").value_or(0) / cyclesDone / kPairs;
          repaintUs += Field(g.child.out, "update_us").value_or(0) / cyclesDone / kPairs;
          return c.figures.cycleUs / g.figures.cycleUs;
        });
    const std::string w = wireTime ? "_wire" : chart ? "_chart" : "";
    if (!r.ok) {
      PrintMissing(("gui_over_headless" + w).c_str(), "a run failed");
      continue;
    }
    Print(("gui_over_headless" + w).c_str(), r.median, "");
    Print(("gui_cycle" + w + "_us").c_str(), guiCycle, "us");
    Print(("headless_cycle" + w + "_us").c_str(), cliCycle, "us");
    Print(("gui_window_repaints_per_cycle" + w).c_str(), repaints, "");
    Print(("gui_widget_paints_per_cycle" + w).c_str(), paints, "");
    Print(("gui_repaint_us_per_cycle" + w).c_str(), repaintUs, "us");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "host") == 0) return HostMain(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "floor") == 0) return FloorMain(argc, argv);

  if (std::getenv("CORVANE_BENCH_NO_RT")) gRealtime = false;
  Bench bench;
  if (!ParseOptions(argc, argv, bench)) return 2;
  const std::pair<const char*, void (*)(const Bench&)> families[] = {
      {"turnaround", TurnaroundFigures},
      {"hops", HopFigures},
      {"floor", FloorFigures},
      {"peer", PeerFigures},
      {"wire", WireFigures},
      {"journal", JournalFigures},
      {"latency", LatencyFigures},
      {"long", LongRunFigures},
      {"report", ReportPageFigures},
      {"gui", GuiFigures}};
  bool known = bench.only.empty();
  for (const auto& [name, figures] : families) known = known || bench.only == name;
  if (!known) {
    std::fprintf(stderr, "corvane-bench: no figures called %s\n", bench.only.c_str());
    return 2;
  }
  Print("cores", std::thread::hardware_concurrency(), "");
  for (const auto& [name, figures] : families) {
    if (bench.only.empty() || bench.only == name) figures(bench);
  }
  return 0;
}
