// Atomic file replacement on Windows: write a sibling file, flush it, and move it over the
// target with MoveFileExW, which replaces an existing file in one step.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/handle_write_win32.h"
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

// The temporary files of the writers at work, where the console's stop handler (a thread of its
// own) can find them: fixed slots, no allocation. A slot holds a name from before its file is
// created until after it was moved or deleted.
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
  wchar_t name[4096];
};
TempSlot tempSlots[16];

int ListTemp(const std::wstring& name) {
  if (name.size() >= 4096) return -1;
  for (int i = 0; i < 16; ++i) {
    int expected = 0;
    if (!tempSlots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::wmemcpy(tempSlots[i].name, name.c_str(), name.size() + 1);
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
    if (slot.state.load() == 2) DeleteFileW(slot.name);
  }
}

struct AtomicFileWriter::Impl {
  std::wstring target;  // the file replaced at Commit
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  int slot = -1;  // in tempSlots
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
    UnlistTemp(w.slot);
    w.slot = ListTemp(w.temp);
    w.handle = CreateFileW(w.temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w.handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      UnlistTemp(w.slot);
      why_ = checked + ": no temporary file can be made beside it";
      return;
    }
  }
  if (w.handle == INVALID_HANDLE_VALUE) {
    UnlistTemp(w.slot);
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
  UnlistTemp(impl_->slot);
}

bool AtomicFileWriter::WriteOut(std::string_view bytes) {
  return WriteWholeToHandle(impl_->handle, bytes);
}

bool AtomicFileWriter::Commit() {
  Impl& w = *impl_;
  if (w.handle == INVALID_HANDLE_VALUE) return false;
  bool ok = ok_ && WriteWholeToHandle(w.handle, buffer_) && FlushFileBuffers(w.handle);
  ok = CloseHandle(w.handle) && ok;
  w.handle = INVALID_HANDLE_VALUE;
  ok = ok && MoveFileExW(w.temp.c_str(), w.target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(w.temp.c_str());
  UnlistTemp(w.slot);
  ok_ = false;
  return ok;
}
