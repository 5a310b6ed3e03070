// The platform-independent half of atomic file writing: buffering and the one-call form.
#include "base/atomic_file.h"

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!ok_) return false;
  if (buffer_.size() + bytes.size() <= kBuffer) {
    buffer_.append(bytes);
    return true;
  }
  ok_ = WriteOut(buffer_);
  buffer_.clear();
  if (ok_ && bytes.size() >= kBuffer) {
    ok_ = WriteOut(bytes);
  } else if (ok_) {
    buffer_.append(bytes);
  }
  return ok_;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  AtomicFileWriter writer(path);
  return writer.Write(bytes) && writer.Commit();
}
