// POSIX: a folder by its path.
#include <filesystem>
#include <string>
#include <system_error>

#include "base/folder_check.h"

bool IsUsableFolder(const std::string& folder) {
  std::string path = folder;
  // The size test keeps the root "/" whole; stripped, it would be empty and refused.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  std::error_code ec;
  // With `ec`, a failed lookup gives false instead of throwing.
  return std::filesystem::is_directory(path, ec);
}
