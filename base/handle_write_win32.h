#pragma once

// Every byte of `bytes` written to a file handle, in pieces WriteFile can take (its count is a
// DWORD). False as soon as a write fails or writes nothing.
#include <windows.h>

#include <cstddef>
#include <string_view>

inline bool WriteWholeToHandle(HANDLE h, std::string_view bytes) {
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
