// Console output of a Windows program: UTF-8 to a console goes out as UTF-16 through
// WriteConsoleW, so it reads right whatever the console's code page.
#include <io.h>
#include <windows.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "base/console_output.h"
#include "base/utf8_text.h"

namespace {

std::mutex consoleMutex;
// The start of a character whose last bytes the next write brings, one per stream.
std::string heldOut;
std::string heldErr;

// The console behind `stream`, or nothing when it is a file, a pipe or the NUL device (which
// _isatty takes for a console, but which has no console mode).
HANDLE ConsoleOf(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  if (os == -1) return nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

bool WriteWide(HANDLE console, const std::u16string& text) {
  const auto* data = reinterpret_cast<const wchar_t*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    // Old consoles refuse large writes; a piece of this size always goes.
    const DWORD piece = static_cast<DWORD>(left < 8192 ? left : 8192);
    DWORD written = 0;
    if (!WriteConsoleW(console, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

// std::cout and std::cerr on a console: every write straight to PutText, which keeps the order
// with what the program prints through C stdio.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(std::FILE* stream) : stream_(stream) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    PutText(stream_, std::string_view(&byte, 1));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    PutText(stream_, std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  std::FILE* stream_;
};

}  // namespace

void PutText(std::FILE* stream, std::string_view text) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  const std::lock_guard<std::mutex> lock(consoleMutex);
  // Whatever went into the stream's own buffer goes first.
  std::fflush(stream);
  std::string& held = stream == stderr ? heldErr : heldOut;
  const std::string before = held;
  if (!WriteWide(console, Utf16FromUtf8Piece(held, text))) {
    // A console that takes no wide text still gets the bytes.
    held.clear();
    const std::string bytes = before + std::string(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
  }
}

void RouteStreamsThroughConsole() {
  // Never freed: the streams are flushed once more after the program's statics are gone.
  if (ConsoleOf(stdout) != nullptr) std::cout.rdbuf(new ConsoleBuffer(stdout));
  if (ConsoleOf(stderr) != nullptr) {
    auto* buffer = new ConsoleBuffer(stderr);
    std::cerr.rdbuf(buffer);
    std::clog.rdbuf(buffer);
  }
}
