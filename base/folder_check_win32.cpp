// Windows: folders and drives.
#include <windows.h>

#include <string>

#include "base/folder_check.h"
#include "base/wide_text_win32.h"

bool IsUsableFolder(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.size() == 2 && path[1] == ':') {
    // A bare drive: it is usable when it answers. A removable drive without a medium would
    // otherwise put up the system's "insert a disk" box.
    const std::wstring root = WidenUtf8(path) + L"\\";
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous);
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER totalFree{};
    const BOOL answered = GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree);
    SetThreadErrorMode(previous, nullptr);
    return answered != FALSE;
  }
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
