// Linux serial port through termios2, so that any bit rate can be set (BOTHER), not only the
// B-constants. <asm/termbits.h> defines its own struct termios and flag macros, which clash with
// <termios.h>; this file therefore includes only the kernel's view.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "link/line_termios_linux.h"
#include "link/serial_transport.h"

void ApplyLineSettings(const LineSettings& line, struct termios2& tio) {
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &=
      ~static_cast<tcflag_t>(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CREAD | CLOCAL | BOTHER | (line.dataBits == 7 ? CS7 : CS8);
  if (line.parity == 1) tio.c_cflag |= PARENB | PARODD;
  if (line.parity == 2) tio.c_cflag |= PARENB;
  if (line.parity != 0) tio.c_iflag |= INPCK;
  if (line.stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_ispeed = line.baud;
  tio.c_ospeed = line.baud;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

namespace {

// The C library's text of an errno value (thread-safe, unlike strerror).
std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::string DevicePath(const std::string& portName) {
  if (!portName.empty() && portName[0] == '/') return portName;
  return "/dev/" + portName;
}

// A USB-serial adapter holds what comes in from the line until its latency timer runs out (16 ms
// on common adapters), up to 16 ms per answer and so most of an exchange's time. The low-latency
// flag asks the driver to hand bytes on at once (ftdi_sio then sets its adapter's timer to 1 ms).
// Drivers without the flag, and pseudo-terminals, refuse the request; the port works all the same.
void RequestLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  if ((serial.flags & ASYNC_LOW_LATENCY) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ::ioctl(fd, TIOCSSERIAL, &serial);
}

int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class PosixSerialTransport : public SerialTransport {
 public:
  ~PosixSerialTransport() override { Close(); }

  bool Open(const std::string& portName) override {
    Close();
    reason_.clear();
    const int fd = ::open(DevicePath(portName).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    // Exclusive access as the desktop gives it: TIOCEXCL keeps out later opens (but not those
    // of a privileged user), the lock keeps out every other program and link that locks too.
    // A path that is no terminal is no serial port (the terminal ioctl says so).
    if (::ioctl(fd, TIOCEXCL) != 0) {
      const int error = errno;
      ::close(fd);
      return Fail(error);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // A lock held elsewhere reads "try again" in the C library's words; the port is busy.
      const int error = errno == EWOULDBLOCK ? EBUSY : errno;
      ::ioctl(fd, TIOCNXCL);
      ::close(fd);
      return Fail(error);
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      const int error = errno;
      ::ioctl(fd, TIOCNXCL);
      ::close(fd);
      return Fail(error);
    }
    fd_ = fd;
    wakeFd_ = wake;
    ::ioctl(fd_, TCFLSH, TCIOFLUSH);
    RequestLowLatency(fd_);
    return true;
  }

  bool Configure(const LineSettings& line) override {
    if (fd_ < 0) return false;
    struct termios2 tio {};
    if (::ioctl(fd_, TCGETS2, &tio) != 0) return false;
    ApplyLineSettings(line, tio);
    const bool ok = ::ioctl(fd_, TCSETS2, &tio) == 0;
    // The RS485 adapter drives its transmitter itself; RTS stays off. A pseudo-terminal has no
    // modem lines and refuses this, which is harmless.
    const int rts = TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &rts);
    return ok;
  }

  WaitResult WaitForData() override {
    if (fd_ < 0 || failed_) return WaitResult::kError;
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      const int n = ::poll(fds, 2, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failed(ErrnoText(errno));
      }
      if (fds[1].revents != 0) return WaitResult::kWoken;
      const short events = fds[0].revents;
      if (events & POLLNVAL) return Failed(ErrnoText(EBADF));
      // A hung-up terminal (the adapter unplugged, the other end of a pseudo-terminal closed)
      // reports itself readable as well: what is still queued is read first, and the read that
      // finds nothing more ends it (see Read).
      if (events & POLLIN) {
        hungUp_ = (events & (POLLERR | POLLHUP)) != 0;
        return WaitResult::kData;
      }
      if (events & (POLLERR | POLLHUP)) return Failed(HangUpReason());
    }
  }

  std::size_t Read(uint8_t* buffer, std::size_t capacity) override {
    if (fd_ < 0 || capacity == 0) return 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      // Nothing to read although the wait said there was: a hung-up terminal reads 0 (or EIO)
      // for ever, and polling it again would return at once every time. Without a hang-up, only
      // an error of the device itself ends the port; a read that merely found the queue empty
      // (EAGAIN) does not.
      if (n == 0 ? hungUp_ : (errno == EIO || errno == ENXIO || errno == ENODEV || hungUp_)) {
        Failed(n == 0 ? HangUpReason() : ErrnoText(errno));
      }
      return 0;
    }
  }

  bool Write(const uint8_t* data, std::size_t count) override {
    if (fd_ < 0) return false;
    // The write time-out of the desktop port: 100 ms plus 10 ms per byte.
    const int64_t deadline = MonotonicMs() + 100 + 10 * static_cast<int64_t>(count);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, data + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) return false;
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      const int r = ::poll(fds, 2, static_cast<int>(left));
      if (r < 0 && errno != EINTR) return false;
      if (fds[1].revents != 0) return false;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
  }

  std::size_t TryWrite(const uint8_t* data, std::size_t count) override {
    if (fd_ < 0 || count == 0) return 0;
    // The descriptor is non-blocking: one write takes what fits in the output queue.
    for (;;) {
      const ssize_t n = ::write(fd_, data, count);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      return 0;  // full (EAGAIN) or failed: Write sends it, or reports the failure
    }
  }

  void Wake() override {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  void Close() override {
    if (fd_ >= 0) {
      ::ioctl(fd_, TCFLSH, TCIFLUSH);
      // The exclusive flag belongs to the terminal, not to this descriptor: clear it, or the
      // port stays shut while anyone else still holds it open.
      ::ioctl(fd_, TIOCNXCL);
      ::close(fd_);
      fd_ = -1;
    }
    if (wakeFd_ >= 0) {
      ::close(wakeFd_);
      wakeFd_ = -1;
    }
    hungUp_ = false;
    failed_ = false;
  }

  bool IsOpen() const override { return fd_ >= 0; }

  std::string FailureReason() const override { return reason_; }

 private:
  bool Fail(int error) {
    reason_ = ErrnoText(error);
    return false;
  }

  WaitResult Failed(std::string reason) {
    failed_ = true;
    reason_ = std::move(reason);
    return WaitResult::kError;
  }

  // A hung-up terminal reads as empty and sets no errno; what it answers to a write (nothing
  // is written: the length is 0) is the system's word for it, EIO on Linux.
  std::string HangUpReason() const {
    if (::write(fd_, "", 0) < 0) return ErrnoText(errno);
    return std::string();
  }

  int fd_ = -1;
  int wakeFd_ = -1;
  // Reader thread only: the last wait saw a hang-up; the port has failed for good.
  bool hungUp_ = false;
  bool failed_ = false;
  std::string reason_;  // FailureReason
};

}  // namespace

std::unique_ptr<SerialTransport> CreateSerialTransport() {
  return std::make_unique<PosixSerialTransport>();
}
