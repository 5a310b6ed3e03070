#include "base/path_join.h"

#include <filesystem>

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Joined as text: the folder is UTF-8 and must come back unchanged (a narrow
  // std::filesystem::path would read it in the ANSI code page on Windows), and a bare drive
  // such as "D:" must give "D:\name", not the drive-relative "D:name".
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  const char last = folder.back();
  if (last == separator || last == '/') return folder + name;
  return folder + separator + name;
}
