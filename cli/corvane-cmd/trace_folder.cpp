#include "cli/corvane-cmd/trace_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/event_loop.h"
#include "base/utf8_path.h"

namespace fs = std::filesystem;

TraceFolder::TraceFolder(const std::string& userFolder) {
  if (!userFolder.empty()) {
    folder_ = userFolder;
    return;
  }
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  // A name nobody else holds: create_directory fails on an existing one, so try a few.
  const uint64_t stamp = SteadyUs();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / ("corvane-cmd-" + std::to_string(stamp) + "-" + std::to_string(attempt));
    if (fs::create_directory(candidate, ec) && !ec) {
      folder_ = Utf8FromPath(candidate);
      temporary_ = true;
      return;
    }
  }
}

TraceFolder::~TraceFolder() {
  if (!temporary_) return;
  std::error_code ec;
  // The temporary directory may lie below a user name that is not ASCII.
  fs::remove_all(PathFromUtf8(folder_), ec);
}

std::string TraceFolder::ReadTrace() const {
  if (folder_.empty()) return {};
  std::ifstream file(PathFromUtf8(folder_) / "rs485.log", std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
