// The locked append on POSIX: an open-file-description lock (fcntl F_OFD_SETLKW), which excludes
// other processes and other opens of this process alike; a classic fcntl record lock where the
// kernel has none (it still excludes other processes).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/locked_append.h"
#include "base/output_target.h"

namespace {

bool LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
#ifdef F_OFD_SETLKW
  for (;;) {
    if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EINVAL) return false;
    break;  // no such lock on this kernel
  }
#endif
  for (;;) {
    if (fcntl(fd, F_SETLKW, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Why(const std::string& path, const char* what) {
  return path + ": " + what + " (" + std::strerror(errno) + ")";
}

}  // namespace

AppendResult AppendLocked(
    const std::string& path, bool create, std::size_t headBytes,
    const std::function<bool(const LogHead&, std::string&, std::string&)>& compose,
    std::string& error) {
  // The rule of every output first (links, FIFOs, devices, read-only files); then the file the
  // links end at is opened without following a link again, non-blocking, so that a FIFO put
  // there after the check cannot hang the open either (cleared once it is known to be a file).
  std::string target;
  if (!CheckOutputFile(path, target, error)) return AppendResult::kFailed;
  const int flags =
      O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (create ? O_CREAT : 0);
  const int fd = ::open(target.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ENOENT && !create) return AppendResult::kMissing;
    error = errno == EISDIR ? path + ": not a regular file"
                            : Why(path, "cannot be opened for appending");
    return AppendResult::kFailed;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }  // releases the lock too
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return AppendResult::kFailed;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!LockWhole(fd)) {
    error = Why(path, "cannot be locked");
    return AppendResult::kFailed;
  }
  // The size and the head as they are under the lock: another writer may have appended between
  // the open and now.
  if (fstat(fd, &st) != 0) {
    error = Why(path, "cannot be read");
    return AppendResult::kFailed;
  }
  LogHead head;
  head.size = static_cast<uint64_t>(st.st_size);
  head.start.resize(headBytes);
  std::size_t got = 0;
  while (got < headBytes) {
    const ssize_t n =
        ::pread(fd, head.start.data() + got, headBytes - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Why(path, "cannot be read");
      return AppendResult::kFailed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.start.resize(got);
  std::string bytes;
  if (!compose(head, bytes, error)) return AppendResult::kFailed;
  if (bytes.empty()) return AppendResult::kDone;
  if (WriteAll(fd, bytes) && ::fsync(fd) == 0) return AppendResult::kDone;
  const int saved = errno;
  // Whole lines only: whatever part of these bytes reached the file is cut off again.
  [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(head.size));
  errno = saved;
  error = Why(path, "the line could not be written");
  return AppendResult::kFailed;
}
