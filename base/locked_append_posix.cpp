// The locked append on POSIX: an open-file-description lock (fcntl F_OFD_SETLKW), which excludes
// other processes and other opens of this process alike; a classic fcntl record lock where the
// kernel has none (it still excludes other processes). The mark of a log in use is a lock of the
// same kind on one byte beyond any append.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/locked_append.h"
#include "base/output_target.h"

namespace {

// Every append locks the bytes [0, kMark), which covers any size a file can reach. The one byte
// at kMark is the mark of a log its writer keeps for itself (How::kNew), held for as long as the
// writer has it open. The two ranges never overlap: the writer's appends never wait for its own
// mark (an OFD lock of another open of the same file would), and a claim only ever meets the mark.
constexpr off_t kMark = off_t{1} << 62;

// Locks (F_WRLCK, F_RDLCK) or unlocks (F_UNLCK) `len` bytes from `start`, waiting for a lock held
// elsewhere when `wait`. `ofd` says which kind of lock is held: set when locking, used when
// unlocking. A classic record lock (no OFD locks in the kernel) belongs to the process, so there
// the mark keeps out other processes only.
bool LockRange(int fd, short type, off_t start, off_t len, bool wait, bool& ofd) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = len;
#ifdef F_OFD_SETLKW
  if (type == F_UNLCK && ofd) return fcntl(fd, F_OFD_SETLK, &lock) == 0;
  if (type != F_UNLCK) {
    for (;;) {
      if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return ofd = true;
      if (errno == EINTR) continue;
      if (errno != EINVAL) return false;
      break;  // no such lock on this kernel
    }
  }
#endif
  ofd = false;
  for (;;) {
    if (fcntl(fd, type != F_UNLCK && wait ? F_SETLKW : F_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool LockAppends(int fd, short type, bool& ofd) { return LockRange(fd, type, 0, kMark, true, ofd); }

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

struct LockedAppend::Impl {
  int fd = -1;
  std::string path;  // as the caller named it, for the messages
};

LockedAppend::LockedAppend() = default;
LockedAppend::~LockedAppend() { Close(); }

AppendResult LockedAppend::Open(const std::string& path, How how, std::string& error) {
  Close();
  // The rule of every output first; then the file the links end at is opened without following
  // a link again, non-blocking, so that a FIFO put there after the check cannot hang the open
  // either (cleared once it is known to be a file).
  std::string target;
  if (!CheckOutputFile(path, target, error)) return AppendResult::kFailed;
  int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  if (how != How::kExisting) flags |= O_CREAT;
  if (how == How::kNew) flags |= O_EXCL;
  const int fd = ::open(target.c_str(), flags, how == How::kNew ? 0644 : 0666);
  if (fd < 0) {
    if (errno == ENOENT && how == How::kExisting) return AppendResult::kMissing;
    error = errno == EISDIR   ? path + ": not a regular file"
            : errno == EEXIST ? path + ": exists already"
                              : Why(path, "cannot be opened for appending");
    return AppendResult::kFailed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return AppendResult::kFailed;
  }
  if (how == How::kNew) {
    bool ofd = false;
    if (!LockRange(fd, F_WRLCK, kMark, 1, false, ofd)) {
      // Only a claim that came between the making and the mark (or a file system without
      // locks) keeps the mark from it: a file nobody may take for in use is no file of ours.
      error = Why(path, "cannot be marked in use");
      ::unlink(target.c_str());
      ::close(fd);
      return AppendResult::kFailed;
    }
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  impl_->path = path;
  return AppendResult::kDone;
}

bool LockedAppend::Append(std::size_t headBytes, const LogCompose& compose, bool sync,
                          std::string& error) {
  if (!impl_) {
    error = "no log is open";
    return false;
  }
  const int fd = impl_->fd;
  const std::string& path = impl_->path;
  bool ofd = false;
  if (!LockAppends(fd, F_WRLCK, ofd)) {
    error = Why(path, "cannot be locked");
    return false;
  }
  struct Unlocker {
    int fd;
    bool ofd;
    ~Unlocker() { LockAppends(fd, F_UNLCK, ofd); }
  } unlocker{fd, ofd};
  // The size and the head as they are under the lock: another writer may have appended since.
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = Why(path, "cannot be read");
    return false;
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
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.start.resize(got);
  std::string bytes;
  if (!compose(head, bytes, error)) return false;
  if (bytes.empty()) return true;
  if (WriteAll(fd, bytes) && (!sync || ::fsync(fd) == 0)) return true;
  const int saved = errno;
  // Whole lines only: whatever part of these bytes reached the file is cut off again.
  [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(head.size));
  errno = saved;
  error = Why(path, "the line could not be written");
  return false;
}

bool LockedAppend::Sync() { return impl_ && ::fsync(impl_->fd) == 0; }

void LockedAppend::Close() {
  if (!impl_) return;
  ::close(impl_->fd);
  impl_.reset();
}

struct LogClaim::Impl {
  int fd = -1;
};

LogClaim::LogClaim() = default;
LogClaim::~LogClaim() { Release(); }

LogClaim::Result LogClaim::Claim(const std::string& path, std::string& error) {
  Release();
  // The mark is taken as its writer holds it, for writing; a file that may only be read gets a
  // read lock, which the writer's mark refuses all the same. Non-blocking: a FIFO put there
  // must not hang the claim.
  short type = F_WRLCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    type = F_RDLCK;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    if (errno == ENOENT) return Result::kMissing;
    error = Why(path, "cannot be opened");
    return Result::kFailed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return Result::kFailed;
  }
  bool ofd = false;
  if (!LockRange(fd, type, kMark, 1, false, ofd)) {
    const bool held = errno == EAGAIN || errno == EACCES;
    error = held ? path + ": in use" : Why(path, "cannot be locked");
    ::close(fd);
    return held ? Result::kInUse : Result::kFailed;
  }
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  return Result::kClaimed;
}

void LogClaim::Release() {
  if (!impl_) return;
  ::close(impl_->fd);
  impl_.reset();
}
