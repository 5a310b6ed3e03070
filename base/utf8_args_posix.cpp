// The arguments of a POSIX program: argv is UTF-8 already.
#include <cstdlib>

#include "base/utf8_args.h"

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void UseUtf8Console() {}

std::string Utf8Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}
