/*
 * Formats the whole message before a single PutText call, sized by a measuring pass.
 */
#include "base/console_output.h"

#include <cstdarg>
#include <string>

void PrintText(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the filling pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size > 0) {
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(size));
    PutText(stream, text);
  }
  va_end(again);
}
