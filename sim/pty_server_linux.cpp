#include "sim/pty_server_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/pty_line_linux.h"
#include "sim/wire_pacing.h"

namespace {

// Longer than any request a host may send (32,758 data bytes as hex plus the frame).
constexpr std::size_t kMaxRequestLine = 70000;
// Output waiting for a host that does not read is dropped beyond this.
constexpr std::size_t kMaxPendingBytes = 1 << 20;

uint64_t NowNs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

PtyServer::~PtyServer() {
  if (closeWatch_ >= 0) close(closeWatch_);
  if (holdFd_ >= 0) close(holdFd_);
  if (fd_ >= 0) close(fd_);
}

bool PtyServer::OpenPty() {
  fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  if (grantpt(fd_) != 0 || unlockpt(fd_) != 0) return false;
  const char* name = ptsname(fd_);
  if (!name) return false;
  path_ = name;
  holdFd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (holdFd_ < 0) return false;
  pty_ = true;
  // A host that does not set the line itself then starts at the device's settings.
  SetRawTerminal(holdFd_, device_.Line());
  // A host that dies while holding the port exclusively would leave it shut for the next one,
  // since our own descriptor keeps the terminal alive: every close of the slave clears the flag.
  closeWatch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (closeWatch_ >= 0 &&
      inotify_add_watch(closeWatch_, path_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(closeWatch_);
    closeWatch_ = -1;
  }
  return true;
}

bool PtyServer::OpenSerial(const std::string& path) {
  path_ = path;
  pty_ = false;
  return ReopenSerial();
}

bool PtyServer::ReopenSerial() {
  if (fd_ >= 0) close(fd_);
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  portLine_ = device_.Line();
  if (!SetRawTerminal(fd_, portLine_)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void PtyServer::OnBytes(const uint8_t* data, std::size_t count, uint64_t nowNs) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == ':') {
      // A new request starts; whatever came before it was noise or a broken request.
      line_.assign(1, c);
      inLine_ = true;
      firstCharNs_ = nowNs;
      continue;
    }
    if (!inLine_) continue;
    if (c == '\n') {
      OnRequest(nowNs);
      inLine_ = false;
      line_.clear();
      continue;
    }
    if (line_.size() >= kMaxRequestLine) {
      inLine_ = false;
      line_.clear();
      continue;
    }
    line_.push_back(c);
  }
}

void PtyServer::OnRequest(uint64_t nowNs) {
  if (observer) observer->OnRequestIn(line_, firstCharNs_, nowNs);
  LineSettings host = device_.Line();
  bool compareFraming = true;
  if (pty_) {
    // Only the bit rate and the stop bits reach the master; take the device's own framing.
    uint32_t baud = 0;
    int stop = 0;
    if (ReadTerminalLine(fd_, &baud, &stop)) {
      host.baud = baud;
      host.stopBits = stop;
    }
    compareFraming = false;
  }
  const DeviceReply reply =
      bus ? bus->Handle(line_, host, compareFraming) : device_.Handle(line_, host, compareFraming);
  if (reply.Silent()) return;
  const std::size_t requestChars = line_.size() + 1;
  uint64_t base = nowNs;
  if (wireTime) {
    base = std::max(nowNs, firstCharNs_ + WireNs(requestChars, BitsPerCharacter(host), host.baud));
  }
  std::size_t queued = 0;
  for (const Pending& p : out_) queued += p.text.size() - p.sent;
  bool any = false;
  for (std::size_t i = 0; i < reply.parts.size(); ++i) {
    const ReplyPart& part = reply.parts[i];
    if (queued + part.text.size() > kMaxPendingBytes) break;
    Pending p;
    p.startNs = base + (processingDelays ? part.atUs * 1000 : 0);
    if (wireTime) {
      p.baud = reply.line.baud;
      p.charBits = BitsPerCharacter(reply.line);
      // The line carries one character at a time: a part due while the one before it is still
      // on the wire follows it instead of arriving in a burst.
      if (!out_.empty()) {
        const Pending& before = out_.back();
        p.startNs = std::max(
            p.startNs, before.startNs + WireNs(before.text.size(), before.charBits, before.baud));
      }
    }
    p.text = part.text;
    p.lastOfReply = i + 1 == reply.parts.size();
    queued += p.text.size();
    out_.push_back(std::move(p));
    any = true;
  }
  // A reply cut short by the limit still ends with the part that made it into the queue.
  if (any) out_.back().lastOfReply = true;
}

uint64_t PtyServer::Flush(uint64_t nowNs, bool* blocked) {
  if (latencyTimerMs == 0) return FlushLine(nowNs, blocked);
  if (!hold_) hold_.emplace(latencyTimerMs);
  const uint64_t line = FlushLine(nowNs, blocked);
  bool hostBlocked = false;
  const uint64_t held = FlushHeld(nowNs, &hostBlocked);
  *blocked = *blocked || hostBlocked;
  if (line == 0 || held == 0) return line | held;
  return std::min(line, held);
}

ssize_t PtyServer::PutOnLine(const char* data, std::size_t count, uint64_t nowNs) {
  if (!hold_) return write(fd_, data, count);
  adapterBytes_.append(data, count);
  hold_->Arrive(count, nowNs);
  intoAdapter_ += count;
  return static_cast<ssize_t>(count);
}

void PtyServer::AnswerOut(std::size_t chars) {
  if (!hold_) {
    if (observer) observer->OnAnswerOut(NowNs(), chars);
    return;
  }
  // Out once the adapter has handed its last character to the host.
  answerEnds_.push_back({intoAdapter_, chars});
}

uint64_t PtyServer::FlushHeld(uint64_t nowNs, bool* blocked) {
  *blocked = false;
  releasedBytes_ += hold_->Release(nowNs);
  while (releasedBytes_ > 0) {
    const ssize_t n = write(fd_, adapterBytes_.data(), releasedBytes_);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        *blocked = true;
        break;
      }
      // The port is gone; what the adapter held is lost with it.
      hold_.emplace(latencyTimerMs);
      adapterBytes_.clear();
      releasedBytes_ = 0;
      toHost_ = intoAdapter_;
      answerEnds_.clear();
      break;
    }
    adapterBytes_.erase(0, static_cast<std::size_t>(n));
    const bool partial = static_cast<std::size_t>(n) < releasedBytes_;
    releasedBytes_ -= static_cast<std::size_t>(n);
    toHost_ += static_cast<uint64_t>(n);
    lastActivityNs_ = nowNs;
    if (partial) {
      *blocked = true;
      break;
    }
  }
  while (!answerEnds_.empty() && answerEnds_.front().endsAt <= toHost_) {
    if (observer) observer->OnAnswerOut(NowNs(), answerEnds_.front().chars);
    answerEnds_.pop_front();
  }
  return hold_->DueNs();
}

uint64_t PtyServer::FlushLine(uint64_t nowNs, bool* blocked) {
  *blocked = false;
  while (!out_.empty()) {
    Pending& p = out_.front();
    const bool paced = p.baud != 0;
    // A paced character reaches the host once its last bit is on the wire, not as it starts.
    const uint64_t firstDue = p.startNs + (paced ? WireNs(1, p.charBits, p.baud) : 0);
    if (nowNs < firstDue) return firstDue;
    std::size_t due = p.text.size() - p.sent;
    if (paced) {
      const uint64_t byNow = CharsDone(nowNs - p.startNs, p.charBits, p.baud);
      due = static_cast<std::size_t>(std::min<uint64_t>(due, byNow > p.sent ? byNow - p.sent : 0));
    }
    if (due > 0) {
      const ssize_t n = PutOnLine(p.text.data() + p.sent, due, nowNs);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          *blocked = true;
          return 0;
        }
        out_.clear();  // the port is gone; the answer is lost like on a broken line
        replyChars_ = 0;
        return 0;
      }
      p.sent += static_cast<std::size_t>(n);
      replyChars_ += static_cast<std::size_t>(n);
      lastActivityNs_ = nowNs;
      if (static_cast<std::size_t>(n) < due) {
        *blocked = true;
        return 0;
      }
    }
    if (p.sent < p.text.size()) return p.startNs + WireNs(p.sent + 1, p.charBits, p.baud);
    const bool last = p.lastOfReply;
    out_.pop_front();
    if (last) {
      AnswerOut(replyChars_);
      replyChars_ = 0;
    }
    // A real port follows the device to new line settings once the old answer has left.
    if (last && !pty_ && !(device_.Line() == portLine_)) {
      tcdrain(fd_);
      portLine_ = device_.Line();
      SetRawTerminal(fd_, portLine_);
    }
  }
  return 0;
}

bool PtyServer::Serve(int stopFd) {
  uint8_t buffer[4096];
  for (;;) {
    bool blocked = false;
    const uint64_t next = fd_ >= 0 ? Flush(NowNs(), &blocked) : 0;
    pollfd fds[3] = {{stopFd, POLLIN, 0}, {closeWatch_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (blocked) fds[2].events |= POLLOUT;
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    const uint64_t now = NowNs();
    // With spin: waiting for the host's next request, or a character due soon.
    const bool spinNow = spin && fd_ >= 0 &&
                         ((out_.empty() && now - lastActivityNs_ < kSpinQuietNs) ||
                          (next && next < now + kSpinLeadNs));
    if (spinNow) {
      timeoutPtr = &timeout;  // zero: look and come back at once
    } else if (fd_ < 0) {
      // A real port that went away (USB unplugged): try it again twice a second.
      timeout.tv_nsec = 500 * 1000000L;
      timeoutPtr = &timeout;
    } else if (next) {
      const uint64_t wakeAt = spin ? next - kSpinLeadNs : next;
      const uint64_t wait = wakeAt > now ? wakeAt - now : 0;
      timeout.tv_sec = static_cast<time_t>(wait / 1000000000);
      timeout.tv_nsec = static_cast<long>(wait % 1000000000);
      timeoutPtr = &timeout;
    }
    const int ready = ppoll(fds, fd_ >= 0 ? 3 : 2, timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents) return true;
    if (fds[1].revents & POLLIN) {
      char events[1024];
      while (read(closeWatch_, events, sizeof events) > 0) {
      }
      if (holdFd_ >= 0) ioctl(holdFd_, TIOCNXCL);
    }
    if (fd_ < 0) {
      ReopenSerial();
      continue;
    }
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        lastActivityNs_ = NowNs();
        OnBytes(buffer, static_cast<std::size_t>(n), lastActivityNs_);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (pty_) {
          // Our own slave descriptor should prevent a hang-up; if the master reports one anyway,
          // open the slave again so the next host finds it.
          if (holdFd_ >= 0) close(holdFd_);
          holdFd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
          if (holdFd_ < 0) return false;
        } else {
          close(fd_);
          fd_ = -1;
          out_.clear();
          replyChars_ = 0;
          inLine_ = false;
        }
      }
    }
  }
}
