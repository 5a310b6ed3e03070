// The output rule on Windows: no link of another user can be planted in a shared folder without
// the privilege to make links, so what remains is the kind of the target and its write protection.
#include <windows.h>

#include <string>

#include "base/output_target.h"
#include "base/wide_text_win32.h"

namespace {

// An existing target: a regular file on a disk that this user may write. The read-only attribute
// is refused, and so is an access list that denies writing but would let a move replace the file.
// A file held open by another program is left to the write itself to decide.
bool CheckExisting(const std::string& path, const std::wstring& wide, std::string& why) {
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // not there: nothing to check
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = path + ": not a regular file (a folder)";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    why = path + ": read-only";
    return false;
  }
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_ACCESS_DENIED) return true;
    why = path + ": this user may not write it";
    return false;
  }
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) {
    why = path + ": not a regular file (a device or a pipe)";
    return false;
  }
  return true;
}

}  // namespace

bool CheckOutputFile(const std::string& path, std::string& target, std::string& why) {
  const std::wstring wide = WidenUtf8(path);
  if (wide.empty()) {
    why = path + ": no file name";
    return false;
  }
  if (!CheckExisting(path, wide, why)) return false;
  target = path;
  return true;
}
