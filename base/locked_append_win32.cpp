// The locked append on Windows: LockFileEx over the whole file (past its end as well), the
// append at the end found under the lock.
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

AppendResult AppendLocked(
    const std::string& path, bool create, std::size_t headBytes,
    const std::function<bool(const LogHead&, std::string&, std::string&)>& compose,
    std::string& error) {
  // The rule of every output: no folder, device or read-only file.
  std::string target;
  if (!CheckOutputFile(path, target, error)) return AppendResult::kFailed;
  const std::wstring wide = WidenUtf8(target);
  const HANDLE h =
      CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // Without `create`, a missing file or folder is an answer of its own and leaves `error`
    // untouched; with it, a missing folder is a failure.
    if (!create && (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND))
      return AppendResult::kMissing;
    error = Why(path, "cannot be opened for appending");
    return AppendResult::kFailed;
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }  // releases the lock too
  } closer{h};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    error = path + ": not a regular file";
    return AppendResult::kFailed;
  }
  OVERLAPPED whole{};
  // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves stretch it
  // beyond any real size. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for its turn.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = Why(path, "cannot be locked");
    return AppendResult::kFailed;
  }
  // Declared after `closer`, so destroyed before it: the unlock needs the handle still open, and
  // the same range that was locked.
  struct Unlocker {
    HANDLE h;
    ~Unlocker() {
      OVERLAPPED o{};
      UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &o);
    }
  } unlocker{h};
  // Measured under the lock, this size is both where the append starts and where a failed one is
  // cut back to.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    error = Why(path, "cannot be read");
    return AppendResult::kFailed;
  }
  LogHead head;
  head.size = static_cast<uint64_t>(size.QuadPart);
  head.start.resize(headBytes);
  std::size_t got = 0;
  if (!MoveTo(h, 0, FILE_BEGIN)) {
    error = Why(path, "cannot be read");
    return AppendResult::kFailed;
  }
  // A read may return less than asked, and 0 bytes mean the end: with 64 wanted from a 10-byte
  // file, `got` stops at 10 and `start` shrinks to that.
  while (got < headBytes) {
    DWORD n = 0;
    if (!ReadFile(h, head.start.data() + got, static_cast<DWORD>(headBytes - got), &n, nullptr)) {
      error = Why(path, "cannot be read");
      return AppendResult::kFailed;
    }
    if (n == 0) break;
    got += n;
  }
  head.start.resize(got);
  std::string bytes;
  if (!compose(head, bytes, error)) return AppendResult::kFailed;
  if (bytes.empty()) return AppendResult::kDone;
  // Reading the head moved the pointer, so it is set to the end again; success is reported only
  // after the flush.
  if (MoveTo(h, size.QuadPart, FILE_BEGIN) && WriteWholeToHandle(h, bytes) && FlushFileBuffers(h))
    return AppendResult::kDone;
  // The message is built before the cut, whose own calls could replace the error code.
  error = Why(path, "the line could not be written");
  // Whole lines only: whatever part of these bytes reached the file is cut off again.
  if (MoveTo(h, size.QuadPart, FILE_BEGIN)) SetEndOfFile(h);
  return AppendResult::kFailed;
}
