// Appending on POSIX: write(2) on a descriptor opened O_APPEND, fsync(2) for the disk.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/append_file.h"

struct AppendFile::Impl {
  int fd = -1;
};

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() { Close(); }

// A file already open is closed first, so a failed Create leaves the object not open.
bool AppendFile::Create(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  return true;
}

bool AppendFile::Append(std::string_view bytes) {
  if (!impl_) return false;
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from `done`. After a failure the
  // part already written stays in the file; empty `bytes` succeed without a call.
  while (done < bytes.size()) {
    const ssize_t n = ::write(impl_->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendFile::Sync() { return impl_ && ::fsync(impl_->fd) == 0; }

void AppendFile::Close() {
  if (!impl_) return;
  ::close(impl_->fd);
  impl_.reset();
}
