/*
 * Opens a pseudo-terminal pair and plays the device at its master end, waiting with poll for room
 * or data. The constructor makes the master non-blocking, which Send relies on: a full terminal
 * then yields EAGAIN and a short wait instead of a stuck write. Both descriptors are owned here,
 * and -1 marks one that is not open.
 */
#include "tests/link/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

// termios2 lives in <asm/termbits.h>, which clashes with the <termios.h> that <pty.h> brings.
bool ReadTermios2(int fd, uint32_t& baud, bool& twoStopBits);

PtyPair::PtyPair() {
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = name;
}

PtyPair::~PtyPair() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void PtyPair::HangUp() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // Keeps the destructor from closing these numbers a second time, when they may already belong to
  // other files.
  slave_ = master_ = -1;
}

bool PtyPair::Send(const std::string& bytes) {
  if (master_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // The terminal may take only part of the bytes; the next write starts after them.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return false;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p = {master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  return true;
}

std::string PtyPair::ReceiveLine(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  std::string got;
  while (got.empty() || got.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // After HangUp the descriptor is -1, which poll ignores, so the loop waits out the limit and
    // returns an empty string.
    pollfd p = {master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    // One byte at a time, so nothing after the line feed is taken.
    if (::read(master_, &c, 1) == 1) got.push_back(c);
  }
  return got;
}

bool PtyPair::ReadLine(Line& line) const {
  return ReadTermios2(slave_, line.baud, line.twoStopBits);
}
