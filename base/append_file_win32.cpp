// Appending on Windows: WriteFile on a handle opened for appending only, FlushFileBuffers for
// the disk.
#include <windows.h>

#include "base/append_file.h"
#include "base/handle_write_win32.h"
#include "base/wide_text_win32.h"

struct AppendFile::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() { Close(); }

bool AppendFile::Create(const std::string& path) {
  Close();
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
  const HANDLE h = CreateFileW(WidenUtf8(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  impl_ = std::make_unique<Impl>();
  impl_->handle = h;
  return true;
}

bool AppendFile::Append(std::string_view bytes) {
  if (!impl_) return false;
  return WriteWholeToHandle(impl_->handle, bytes);
}

bool AppendFile::Sync() { return impl_ && FlushFileBuffers(impl_->handle); }

void AppendFile::Close() {
  if (!impl_) return;
  CloseHandle(impl_->handle);
  impl_.reset();
}
