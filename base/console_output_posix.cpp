// A POSIX terminal takes the UTF-8 bytes as they are.
#include "base/console_output.h"

void PutText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void RouteStreamsThroughConsole() {}
