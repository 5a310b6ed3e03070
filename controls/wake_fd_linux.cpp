/*
 * Keeps pending wake-ups in one eventfd counter, which each signal raises and a single read
 * zeroes.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "controls/wake_fd.h"

WakeFd::WakeFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeFd::Signal() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeFd::Clear() {
  uint64_t count = 0;
  // With no signal pending, EFD_NONBLOCK makes this fail at once instead of blocking.
  [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}
