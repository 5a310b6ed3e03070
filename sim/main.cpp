// corvane-sim: a simulated Corvane R/W on a pseudo-terminal or a real serial port.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/port_registry.h"
#include "sim/device_bus.h"
#include "sim/device_model.h"
#include "sim/pty_server_linux.h"

namespace {

// Global because a signal handler receives no context of its own. main hands the read end to
// Serve, and OnSignal writes to the other.
int stopPipe[2] = {-1, -1};

// Does nothing but write(), which is allowed inside a signal handler.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = write(stopPipe[1], &c, 1);
}

// To standard output when asked for (--help), to standard error after a bad command line.
void Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: corvane-sim [--pty [--adapter NAME] | --port NAME] [--id N ...] [--baud B]\n"
               "                   [--data 7|8] [--parity none|odd|even] [--stop 1|2] [--tags N]\n"
               "                   [--blocks N] [--block-bytes N] [--firmware TEXT] [--seed N]\n"
               "                   [--wire-time] [--rf-notice] [--no-anticollision]\n"
               "                   [--fault KIND=PERCENT ...] [--late-ms MS]\n"
               "                   [--force-status CMD=STATUS ...]   (hex, e.g. 20=80)\n"
               "                   [--clamp SETTING=MAX ...]   (stores at most MAX, e.g. 28=1000)\n"
               "                   [--latency-timer MS]\n"
               "several --id: that many devices on one line, each answering its own ID; a\n"
               "broadcast reaches all and their answers collide\n"
               "--adapter: the adapter the pseudo-terminal stands for, as its serial number does;\n"
               "a simulator started again with the same NAME is that adapter plugged in again\n"
               "fault kinds: drop corrupt noise partial wrong-id late flood tag-leave\n"
               "--latency-timer: each answer reaches the host as through a USB-serial adapter\n"
               "with that latency timer (16 on common adapters): held until the timer ends or\n"
               "a USB packet (62 characters) is full\n");
}

// Accepts a number only if it fills the whole text and lies from min to max; `*out` is left alone
// otherwise. "20x" and an empty text are refused.
bool ParseNumber(const char* text, long min, long max, long* out, int base = 10) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would reject a
  // good number.
  errno = 0;
  const long v = std::strtol(text, &end, base);
  if (errno || end == text || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

// Takes one KIND=PERCENT pair, such as "drop=10", and returns false for an unknown kind or a
// percentage outside 0 to 100. The option loop calls it inside its condition, so false leads to
// the usage text. Giving a kind twice keeps the later value.
bool SetFault(FaultKnobs& f, const std::string& setting) {
  const auto eq = setting.find('=');
  if (eq == std::string::npos) return false;
  const std::string kind = setting.substr(0, eq);
  long pct = 0;
  if (!ParseNumber(setting.c_str() + eq + 1, 0, 100, &pct)) return false;
  const int p = static_cast<int>(pct);
  if (kind == "drop")
    f.dropPercent = p;
  else if (kind == "corrupt")
    f.corruptPercent = p;
  else if (kind == "noise")
    f.noisePercent = p;
  else if (kind == "partial")
    f.partialPercent = p;
  else if (kind == "wrong-id")
    f.wrongIdPercent = p;
  else if (kind == "late")
    f.latePercent = p;
  else if (kind == "flood")
    f.floodPercent = p;
  else if (kind == "tag-leave")
    f.tagLeavePercent = p;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DeviceConfig config;
  LineSettings line;
  std::string port;
  std::string adapter;
  bool wireTime = false;
  bool rfNotice = false;
  bool anticollision = true;
  uint32_t latencyTimerMs = 0;
  FaultKnobs faults;
  std::vector<uint8_t> ids;
  std::map<uint8_t, uint32_t> clamp;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps `i` on to the option's value, or returns null at the end of the line. Null or a value
    // that fails its check makes the condition false, and as no other branch matches the same
    // option, the chain ends in the usage text and exit code 2.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long n = 0;
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--pty") {
      // An empty port stands for the pseudo-terminal, so the last of --pty and --port decides.
      port.clear();
    } else if (arg == "--port" && (v = value())) {
      port = v;
    } else if (arg == "--adapter" && (v = value()) && *v && !std::strpbrk(v, "\r\n")) {
      // Used only when a pseudo-terminal is registered; with --port it has no effect.
      adapter = v;
    } else if (arg == "--id" && (v = value()) && ParseNumber(v, 0, 254, &n)) {
      // 255 is refused here as it is in the device's own ID write. The order of the IDs is kept,
      // and the first one becomes the server's main device.
      ids.push_back(static_cast<uint8_t>(n));
    } else if (arg == "--clamp" && (v = value())) {
      const char* eq = std::strchr(v, '=');
      long setting = 0, max = 0;
      // "28=1000" is split at the first "=" into 28 and 1000; a second "=" makes the number check
      // fail. The upper limit is the largest value three bytes can hold, the widest of the
      // settings.
      if (!eq || !ParseNumber(std::string(v, eq).c_str(), 0, 255, &setting) ||
          !ParseNumber(eq + 1, 0, 16777215, &max)) {
        Usage();
        return 2;
      }
      clamp[static_cast<uint8_t>(setting)] = static_cast<uint32_t>(max);
    } else if (arg == "--baud" && (v = value()) && ParseNumber(v, 1, 4000000, &n)) {
      // The range is only a rough check; CodesFromLine decides after the loop whether the device
      // has this bit rate.
      line.baud = static_cast<uint32_t>(n);
    } else if (arg == "--data" && (v = value()) && ParseNumber(v, 7, 8, &n)) {
      line.dataBits = static_cast<int>(n);
    } else if (arg == "--parity" && (v = value()) &&
               (!std::strcmp(v, "none") || !std::strcmp(v, "odd") || !std::strcmp(v, "even"))) {
      line.parity = !std::strcmp(v, "none") ? 0 : !std::strcmp(v, "odd") ? 1 : 2;
    } else if (arg == "--stop" && (v = value()) && ParseNumber(v, 1, 2, &n)) {
      // LineSettings writes one stop bit as 0 and two as 2.
      line.stopBits = n == 2 ? 2 : 0;
    } else if (arg == "--tags" && (v = value()) && ParseNumber(v, 0, 16, &n)) {
      config.tagCount = static_cast<int>(n);
    } else if (arg == "--blocks" && (v = value()) && ParseNumber(v, 1, 256, &n)) {
      config.blockCount = static_cast<int>(n);
    } else if (arg == "--block-bytes" && (v = value()) && ParseNumber(v, 1, 32, &n)) {
      config.blockBytes = static_cast<int>(n);
    } else if (arg == "--firmware" && (v = value())) {
      config.firmware = v;
    } else if (arg == "--seed" && (v = value()) && ParseNumber(v, 0, 0x7FFFFFFF, &n)) {
      config.seed = static_cast<uint32_t>(n);
    } else if (arg == "--wire-time") {
      wireTime = true;
    } else if (arg == "--rf-notice") {
      rfNotice = true;
    } else if (arg == "--no-anticollision") {
      anticollision = false;
    } else if (arg == "--fault" && (v = value()) && SetFault(faults, v)) {
    } else if (arg == "--latency-timer" && (v = value()) && ParseNumber(v, 0, 255, &n)) {
      latencyTimerMs = static_cast<uint32_t>(n);
    } else if (arg == "--late-ms" && (v = value()) && ParseNumber(v, 0, 600000, &n)) {
      // Kept apart from the percentage, so --late-ms and --fault late=N may come in either order.
      faults.lateMs = static_cast<uint32_t>(n);
    } else if (arg == "--force-status" && (v = value())) {
      const char* eq = std::strchr(v, '=');
      long cmd = 0, status = 0;
      // Both sides are hexadecimal: "20=80" puts status 0x80 into every answer to command 0x20.
      if (!eq || !ParseNumber(std::string(v, eq).c_str(), 0, 255, &cmd, 16) ||
          !ParseNumber(eq + 1, 0, 255, &status, 16)) {
        Usage();
        return 2;
      }
      faults.forcedStatus[static_cast<uint8_t>(cmd)] = static_cast<uint8_t>(status);
    } else {
      Usage();
      return 2;
    }
  }
  // Converted once all options are read, so their order does not matter. 9,600 becomes code 16,
  // while 14,400 has no code and ends the program.
  const std::optional<DeviceLineCodes> codes = CodesFromLine(line);
  if (!codes) {
    std::fprintf(stderr, "corvane-sim: the device does not support %u bit/s\n", line.baud);
    return 2;
  }
  config.line = *codes;

  if (ids.empty()) ids.push_back(config.deviceId);
  // Each device of the line with its own ID and its own draws.
  std::vector<std::unique_ptr<DeviceModel>> devices;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    DeviceConfig c = config;
    c.deviceId = ids[i];
    // Seed 5 with three IDs gives the seeds 5, 6 and 7.
    c.seed = config.seed + static_cast<uint32_t>(i);
    auto d = std::make_unique<DeviceModel>(c);
    // The knobs are members of the model and not part of DeviceConfig, so each device receives its
    // own copy after construction.
    d->faults = faults;
    d->rfSettingNotice = rfNotice;
    d->resolveCollisions = anticollision;
    d->storeClamp = clamp;
    devices.push_back(std::move(d));
  }
  DeviceModel& device = *devices.front();
  std::vector<DeviceModel*> onLine;
  // The bus gets plain pointers. They stay valid because the models live on the heap and `devices`
  // is declared before the bus and the server, so it is destroyed after them.
  for (const auto& d : devices) onLine.push_back(d.get());
  DeviceBus bus(onLine);

  // The pipe must exist before the handlers are installed, or an early signal would write to
  // descriptor -1.
  if (pipe(stopPipe) != 0) return 1;
  // Keeps the handler from blocking when the pipe is full; bytes already waiting there are enough
  // to signal the stop.
  fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
  // Zeroed, so SA_RESTART is not set and a blocking call can return with EINTR when a signal
  // arrives.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A write to a closed pipe, such as the output of a script that has gone, then fails with an
  // error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  PtyServer server(device);
  server.wireTime = wireTime;
  server.latencyTimerMs = latencyTimerMs;
  // With a single device the server keeps to the model it was constructed with.
  if (devices.size() > 1) server.bus = &bus;
  const bool opened = port.empty() ? server.OpenPty() : server.OpenSerial(port);
  if (!opened) {
    std::fprintf(stderr, "corvane-sim: cannot open %s: %s\n",
                 port.empty() ? "a pseudo-terminal" : port.c_str(), std::strerror(errno));
    return 1;
  }
  // Registered before it is announced: whoever reads the first line finds it in the port lists.
  const bool registered = port.empty() && RegisterSimulatorPort(server.Path(), adapter);
  // Only a warning: the pseudo-terminal is open and can still be used by its path.
  if (port.empty() && !registered)
    std::fprintf(stderr, "corvane-sim: %s could not be registered in %s\n", server.Path().c_str(),
                 PortRegistryFolder().c_str());
  // The first line of stdout is the port to open; scripts wait for it.
  std::printf("%s\n", server.Path().c_str());
  // Standard output is fully buffered when it goes to a pipe, so without the flush a waiting
  // script would not see the path.
  std::fflush(stdout);
  // Goes to standard error so that standard output carries the port line alone. The string
  // returned by the lambda lives until the call ends, which keeps its c_str() valid.
  std::fprintf(
      stderr,
      "corvane-sim: device ID %s at %u bit/s, %d data bits, %s parity, %d stop, %d tag(s)\n",
      [&] {
        std::string t;
        for (uint8_t id : ids) t += (t.empty() ? "" : ", ") + std::to_string(id);
        return t;
      }()
          .c_str(),
      line.baud, line.dataBits,
      line.parity == 0   ? "no"
      : line.parity == 1 ? "odd"
                         : "even",
      line.stopBits == 2 ? 2 : 1, config.tagCount);

  const bool ok = server.Serve(stopPipe[0]);
  // Only an entry this run made is removed, and it is removed whether or not serving ended well.
  if (registered) UnregisterSimulatorPort(server.Path());
  // The exit code is 0 after a good run, 1 when a pipe, the port or serving failed, and 2 for a
  // bad command line.
  return ok ? 0 : 1;
}
