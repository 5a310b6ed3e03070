#include "cli/corvane-cmd/trace_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/event_loop.h"

namespace fs = std::filesystem;

namespace {

// The folder text is UTF-8, as the link reads it; a narrow path would be read in the ANSI code
// page on Windows.
fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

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
      const std::u8string name = candidate.u8string();
      folder_.assign(reinterpret_cast<const char*>(name.data()), name.size());
      temporary_ = true;
      return;
    }
  }
}

TraceFolder::~TraceFolder() {
  if (!temporary_) return;
  std::error_code ec;
  // The temporary directory may lie below a user name that is not ASCII.
  fs::remove_all(Utf8Path(folder_), ec);
}

std::string TraceFolder::ReadTrace() const {
  if (folder_.empty()) return {};
  std::ifstream file(Utf8Path(folder_) / "rs485.log", std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
