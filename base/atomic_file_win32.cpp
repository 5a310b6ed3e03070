// Atomic file replacement on Windows: write a sibling file, flush it, and move it over the
// target with MoveFileExW, which replaces an existing file in one step.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/wide_text_win32.h"

namespace {

std::wstring TempNameFor(const std::wstring& path) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t mix =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  wchar_t suffix[32];
  std::swprintf(suffix, 32, L".%016llx.tmp", static_cast<unsigned long long>(mix));
  return path + suffix;
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = bytes.size() - done;
    const DWORD want = chunk > 0x40000000 ? 0x40000000 : static_cast<DWORD>(chunk);
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// MoveFileExW would replace a file the user may write-protect in other ways than the read-only
// attribute (an access list that denies writing but allows deleting), and the platform's profile
// functions refuse a read-only file: both are refused untouched. A file held open by another
// program is left to the move to decide.
bool MayReplace(const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // not there: nothing to replace
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() != ERROR_ACCESS_DENIED;
}

}  // namespace

struct AtomicFileWriter::Impl {
  std::wstring target;  // the file replaced at Commit
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

AtomicFileWriter::AtomicFileWriter(const std::string& path) : impl_(new Impl) {
  Impl& w = *impl_;
  w.target = WidenUtf8(path);
  if (w.target.empty() || !MayReplace(w.target)) return;
  for (int attempt = 0; attempt < 16 && w.handle == INVALID_HANDLE_VALUE; ++attempt) {
    w.temp = TempNameFor(w.target);
    w.handle = CreateFileW(w.temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w.handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return;
  }
  if (w.handle == INVALID_HANDLE_VALUE) return;
  ok_ = true;
  buffer_.reserve(kBuffer);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (impl_->handle != INVALID_HANDLE_VALUE) {
    CloseHandle(impl_->handle);
    DeleteFileW(impl_->temp.c_str());
  }
}

bool AtomicFileWriter::WriteOut(std::string_view bytes) { return WriteAll(impl_->handle, bytes); }

bool AtomicFileWriter::Commit() {
  Impl& w = *impl_;
  if (w.handle == INVALID_HANDLE_VALUE) return false;
  bool ok = ok_ && WriteAll(w.handle, buffer_) && FlushFileBuffers(w.handle);
  ok = CloseHandle(w.handle) && ok;
  w.handle = INVALID_HANDLE_VALUE;
  ok = ok && MoveFileExW(w.temp.c_str(), w.target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(w.temp.c_str());
  ok_ = false;
  return ok;
}
