// The built corvane-sim on a pseudo-terminal, spoken to through a raw descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "link/device_frame.h"
#include "link/port_registry.h"

extern char** environ;

namespace {

#ifdef CORVANE_SIM_PROGRAM
constexpr const char* kProgram = CORVANE_SIM_PROGRAM;
#else
// Without a built program the test below is skipped.
constexpr const char* kProgram = nullptr;
#endif

// corvane-sim as a child process with its stdout on a pipe.
class Simulator {
 public:
  // The child's stdout becomes the pipe's write end, and it inherits this process's environment,
  // so variables must be set before the call.
  bool Start(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // Must come before the pointers are collected, because inserting moves the strings they would
    // point to.
    args.insert(args.begin(), kProgram);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end stays open, the read end would not report the end of file
    // if the child died early.
    close(out[1]);
    stdout_ = out[0];
    return rc == 0;
  }
  // The first line of stdout, waiting at most `ms`.
  std::string FirstLine(int ms) {
    std::string line;
    char c;
    // One character at a time leaves whatever follows the line feed in the pipe. The wait of `ms`
    // starts afresh for each character.
    while (true) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0 || read(stdout_, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }
  // SIGTERM and the exit status.
  int Stop() {
    // Also covers the second call by the destructor, after pid_ was reset: a child already waited
    // for is not signalled again.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Simulator() {
    Stop();
    if (stdout_ >= 0) close(stdout_);
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
};

// Raw mode turns off echo and the translation of CR and LF, which would alter the frames. False
// for `twoStop` leaves the flag as the terminal had it.
int OpenRaw(const std::string& path, speed_t speed, bool twoStop) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (twoStop) t.c_cflag |= CSTOPB;
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// Sends one request and collects the answer line up to its line feed (empty on silence).
std::string Exchange(int fd, uint8_t id, uint8_t cmd, const std::vector<uint8_t>& data, int ms) {
  const std::string frame = EncodeRequest(id, cmd, data);
  if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return "";
  std::string got;
  char buf[256];
  while (got.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // A time-out discards a partial answer, so the caller sees an empty string for it as for
    // silence.
    if (poll(&p, 1, ms) <= 0) return "";
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return "";
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string Firmware(const std::string& answer) {
  std::string line = answer.substr(0, answer.find('\r'));
  if (line.size() < 18 || !IsValidResponse(line)) return "<bad line: " + answer + ">";
  const std::vector<uint8_t> r = DecodeResponse(line);
  // Byte 7 is the 0 that precedes the text, so the name starts at byte 8 and ends before the
  // checksum.
  return std::string(r.begin() + 8, r.end() - 2);
}

TEST(CorvaneSim, AnswersAFirmwareQueryOnItsPtyAndSurvivesAReopen) {
  if (!kProgram) GTEST_SKIP() << "corvane-sim is not built on this platform";
  const std::filesystem::path registry =
      std::filesystem::temp_directory_path() / ("corvane-sim-test-" + std::to_string(getpid()));
  // Set before the start, so that the child registers its port in the directory this process looks
  // in. The process ID in the name keeps parallel runs apart.
  setenv("CORVANE_PORT_DIR", registry.c_str(), 1);

  Simulator sim;
  ASSERT_TRUE(sim.Start(
      {"--pty", "--id", "3", "--baud", "9600", "--stop", "2", "--firmware", "CVRW-TEST"}));
  const std::string path = sim.FirstLine(5000);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind("/dev/", 0), 0u) << path;
  const std::vector<std::string> ports = RegisteredSimulatorPorts();
  EXPECT_NE(std::find(ports.begin(), ports.end(), path), ports.end());

  int fd = OpenRaw(path, B9600, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Firmware(Exchange(fd, 3, 0xFF, {0}, 5000)), "CVRW-TEST");
  // One stop bit does not match the device: no answer.
  termios t{};
  tcgetattr(fd, &t);
  t.c_cflag &= ~CSTOPB;
  tcsetattr(fd, TCSANOW, &t);
  EXPECT_EQ(Exchange(fd, 3, 0xFF, {0}, 300), "");
  close(fd);

  // The host closed its end; a new one gets answers again.
  fd = OpenRaw(path, B9600, true);
  ASSERT_GE(fd, 0);
  // Drops bytes left from the earlier exchanges, so that the next answer read belongs to the next
  // request.
  tcflush(fd, TCIOFLUSH);
  EXPECT_EQ(Firmware(Exchange(fd, 3, 0xFF, {0}, 5000)), "CVRW-TEST");
  // A host that dies holding the port exclusively: the port must not stay shut.
  ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
  close(fd);
  fd = OpenRaw(path, B9600, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Firmware(Exchange(fd, 3, 0xFF, {0}, 5000)), "CVRW-TEST");
  // A privileged process can open a port despite the exclusive flag, so a successful open proves
  // little when the test runs as root. The flag itself is read as well.
  int exclusive = 1;
  ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);

  // Status 0 requires the simulator to handle SIGTERM and exit by itself, since death by the
  // signal would give -1. Its port must then be gone from the registry, which is checked before
  // the directory is deleted.
  EXPECT_EQ(sim.Stop(), 0);
  const std::vector<std::string> after = RegisteredSimulatorPorts();
  EXPECT_EQ(std::find(after.begin(), after.end(), path), after.end());
  std::error_code ec;
  std::filesystem::remove_all(registry, ec);
}

}  // namespace
