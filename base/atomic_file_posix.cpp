// Atomic file replacement on POSIX systems: write a sibling file, fsync it, rename it over the
// target (rename within one folder replaces the target atomically). A symbolic link that may be
// followed (base/output_target.h) is followed to the file it names, which is replaced in its own
// folder, so that the link stays a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/output_target.h"

namespace {

std::string TempNameFor(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  std::random_device rd;
  const uint64_t mix =
      (static_cast<uint64_t>(rd()) << 32) ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(mix));
  return path + suffix;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary files of the writers at work, where a signal handler can find them: fixed slots,
// no allocation, only atomics and unlink in the handler. A slot holds a name from before its file
// is created until after it was renamed or removed, so no moment leaves a file unlisted; a name
// too long for a slot, or a seventeenth writer at once, goes unlisted (and is still removed in
// every way but a signal).
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
  char name[4096];
};
TempSlot tempSlots[16];

int ListTemp(const std::string& name) {
  if (name.size() >= sizeof tempSlots[0].name) return -1;
  for (int i = 0; i < 16; ++i) {
    int expected = 0;
    if (!tempSlots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(tempSlots[i].name, name.c_str(), name.size() + 1);
    tempSlots[i].state.store(2);
    return i;
  }
  return -1;
}

void UnlistTemp(int& slot) {
  if (slot >= 0) tempSlots[slot].state.store(0);
  slot = -1;
}

}  // namespace

void RemoveTemporaryFilesNow() {
  for (TempSlot& slot : tempSlots) {
    if (slot.state.load() == 2) ::unlink(slot.name);
  }
}

struct AtomicFileWriter::Impl {
  std::string target;  // the file replaced at Commit
  std::string temp;
  int fd = -1;
  int slot = -1;  // in tempSlots
};

AtomicFileWriter::AtomicFileWriter(const std::string& linkOrPath) : impl_(new Impl) {
  Impl& w = *impl_;
  if (!CheckOutputFile(linkOrPath, w.target, why_)) return;
  for (int attempt = 0; attempt < 16 && w.fd < 0; ++attempt) {
    w.temp = TempNameFor(w.target);
    UnlistTemp(w.slot);
    w.slot = ListTemp(w.temp);
    w.fd = ::open(w.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (w.fd < 0 && errno != EEXIST) {
      UnlistTemp(w.slot);
      why_ = w.target + ": its folder takes no new file (" + std::strerror(errno) + ")";
      return;
    }
  }
  if (w.fd < 0) {
    UnlistTemp(w.slot);
    why_ = w.target + ": no temporary file could be made beside it";
    return;
  }
  // A file that is replaced keeps its permission bits.
  struct stat old {};
  if (::stat(w.target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(w.fd, old.st_mode & 07777);
  }
  ok_ = true;
  buffer_.reserve(kBuffer);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (impl_->fd >= 0) {
    ::close(impl_->fd);
    ::unlink(impl_->temp.c_str());
  }
  UnlistTemp(impl_->slot);
}

bool AtomicFileWriter::WriteOut(std::string_view bytes) { return WriteAll(impl_->fd, bytes); }

bool AtomicFileWriter::Commit() {
  Impl& w = *impl_;
  if (w.fd < 0) return false;
  bool ok = ok_ && WriteAll(w.fd, buffer_) && ::fsync(w.fd) == 0;
  ok = ::close(w.fd) == 0 && ok;
  w.fd = -1;
  ok = ok && ::rename(w.temp.c_str(), w.target.c_str()) == 0;
  if (!ok) ::unlink(w.temp.c_str());
  UnlistTemp(w.slot);
  ok_ = false;
  return ok;
}
