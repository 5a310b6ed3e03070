#include "cli/tagscope-cli/cli_options.h"

#include <cctype>
#include <cstring>

const char* CliUsage() {
  return "usage: tagscope-cli [--settings FILE] [--port NAME] [--count N] [--report PATH] "
         "[--quiet]\n";
}

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--settings") {
      if (!value(options.settingsFile)) return false;
    } else if (arg == "--port") {
      if (!value(v)) return false;
      options.port = v;
    } else if (arg == "--count") {
      if (!value(v)) return false;
      options.count = v;
    } else if (arg == "--report") {
      if (!value(options.reportPath)) return false;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  return true;
}

std::optional<long long> ParseCount(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
  }
  return std::stoll(text);
}
