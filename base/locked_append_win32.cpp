// The locked append on Windows: LockFileEx over the whole file (past its end as well), the
// append at the end found under the lock. A log its writer keeps for itself is opened without
// write sharing: while it is open, every other open for writing (a claim) fails with a sharing
// violation.
#include <windows.h>

#include <string>

#include "base/handle_write_win32.h"
#include "base/locked_append.h"
#include "base/output_target.h"
#include "base/wide_text_win32.h"

namespace {

// The handle is opened for synchronous use, so ReadFile and the write continue from the file
// pointer set here.
bool MoveTo(HANDLE h, LONGLONG offset, DWORD from) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  return SetFilePointerEx(h, at, nullptr, from) != 0;
}

std::string Why(const std::string& path, const char* what) {
  // The error code is taken first, before building the string can make system calls that replace
  // it.
  const DWORD code = GetLastError();
  return path + ": " + what + " (error " + std::to_string(code) + ")";
}

}  // namespace

struct LockedAppend::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;  // as the caller named it, for the messages
};

LockedAppend::LockedAppend() = default;
LockedAppend::~LockedAppend() { Close(); }

AppendResult LockedAppend::Open(const std::string& path, How how, std::string& error) {
  Close();
  // The rule of every output: no folder, device or read-only file.
  std::string target;
  if (!CheckOutputFile(path, target, error)) return AppendResult::kFailed;
  const DWORD disposition = how == How::kExisting ? OPEN_EXISTING
                            : how == How::kAlways ? OPEN_ALWAYS
                                                  : CREATE_NEW;
  // A log others append to is shared for writing; a new one (a run's journal) is its writer's
  // alone, and may be removed while it is open.
  const DWORD share =
      how == How::kNew ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE h = CreateFileW(WidenUtf8(target).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                               nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (how == How::kExisting && (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND))
      return AppendResult::kMissing;
    error = e == ERROR_FILE_EXISTS ? path + ": exists already"
                                   : Why(path, "cannot be opened for appending");
    return AppendResult::kFailed;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    error = path + ": not a regular file";
    return AppendResult::kFailed;
  }
  impl_ = std::make_unique<Impl>();
  impl_->handle = h;
  impl_->path = path;
  return AppendResult::kDone;
}

bool LockedAppend::Append(std::size_t headBytes, const LogCompose& compose, bool sync,
                          std::string& error) {
  if (!impl_) {
    error = "no log is open";
    return false;
  }
  const HANDLE h = impl_->handle;
  const std::string& path = impl_->path;
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = Why(path, "cannot be locked");
    return false;
  }
  struct Unlocker {
    HANDLE h;
    ~Unlocker() {
      OVERLAPPED o{};
      UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &o);
    }
  } unlocker{h};
  // The size and the head as they are under the lock: another writer may have appended since.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    error = Why(path, "cannot be read");
    return false;
  }
  LogHead head;
  head.size = static_cast<uint64_t>(size.QuadPart);
  head.start.resize(headBytes);
  std::size_t got = 0;
  if (!MoveTo(h, 0, FILE_BEGIN)) {
    error = Why(path, "cannot be read");
    return false;
  }
  while (got < headBytes) {
    DWORD n = 0;
    if (!ReadFile(h, head.start.data() + got, static_cast<DWORD>(headBytes - got), &n, nullptr)) {
      error = Why(path, "cannot be read");
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  head.start.resize(got);
  std::string bytes;
  if (!compose(head, bytes, error)) return false;
  if (bytes.empty()) return true;
  if (MoveTo(h, size.QuadPart, FILE_BEGIN) && WriteWholeToHandle(h, bytes) &&
      (!sync || FlushFileBuffers(h)))
    return true;
  error = Why(path, "the line could not be written");
  // Whole lines only: whatever part of these bytes reached the file is cut off again.
  if (MoveTo(h, size.QuadPart, FILE_BEGIN)) SetEndOfFile(h);
  return false;
}

bool LockedAppend::Sync() { return impl_ && FlushFileBuffers(impl_->handle); }

void LockedAppend::Close() {
  if (!impl_) return;
  CloseHandle(impl_->handle);
  impl_.reset();
}

struct LogClaim::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

LogClaim::LogClaim() = default;
LogClaim::~LogClaim() { Release(); }

LogClaim::Result LogClaim::Claim(const std::string& path, std::string& error) {
  Release();
  // Opened for writing and shared for reading alone, as its writer opens it: either open
  // refuses the other. A file that may only be read is opened for reading, which the writer's
  // open refuses all the same. Shared for deleting: the claimant removes what it claimed.
  const std::wstring wide = WidenUtf8(path);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    h = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Result::kMissing;
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) {
      error = path + ": in use";
      return Result::kInUse;
    }
    error = Why(path, "cannot be opened");
    return Result::kFailed;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    error = path + ": not a regular file";
    return Result::kFailed;
  }
  impl_ = std::make_unique<Impl>();
  impl_->handle = h;
  return Result::kClaimed;
}

void LogClaim::Release() {
  if (!impl_) return;
  CloseHandle(impl_->handle);
  impl_.reset();
}
