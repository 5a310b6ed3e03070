// Scratch files on Windows: a file in the temporary folder that the system deletes when its last
// handle closes (also when the process ends in any way), wrapped in a C stream.
#include <windows.h>
// windows.h first: io.h and fcntl.h use its types.
#include <fcntl.h>
#include <io.h>

#include <string>

#include "base/scratch_file.h"

std::FILE* OpenScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(folder, L"cvr", 0, name) == 0) return nullptr;
  // GetTempFileNameW created the file; it is opened again to be deleted on close.
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "w+b");
  if (file == nullptr) _close(fd);
  return file;
}
