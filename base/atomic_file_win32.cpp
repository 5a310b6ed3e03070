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
#include "base/output_target.h"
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

}  // namespace

struct AtomicFileWriter::Impl {
  std::wstring target;  // the file replaced at Commit
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

AtomicFileWriter::AtomicFileWriter(const std::string& path) : impl_(new Impl) {
  Impl& w = *impl_;
  // MoveFileExW would replace a file the user may write-protect in other ways than the
  // read-only attribute; the output rule refuses those untouched.
  std::string checked;
  if (!CheckOutputFile(path, checked, why_)) return;
  w.target = WidenUtf8(checked);
  for (int attempt = 0; attempt < 16 && w.handle == INVALID_HANDLE_VALUE; ++attempt) {
    w.temp = TempNameFor(w.target);
    w.handle = CreateFileW(w.temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w.handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      why_ = checked + ": no temporary file can be made beside it";
      return;
    }
  }
  if (w.handle == INVALID_HANDLE_VALUE) {
    why_ = checked + ": no temporary file can be made beside it";
    return;
  }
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
