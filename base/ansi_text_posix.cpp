// The ANSI code page on POSIX systems: CP932 through the C library's iconv.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "base/ansi_text.h"

namespace {

// `in` converted from `from` to `to`; false on any byte that has no place in the other encoding
// (or when the C library cannot convert between the two at all).
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[4096];
  bool ok = true;
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // EILSEQ: no such character; EINVAL: a sequence cut off at the end
      break;
    }
    // A reversible conversion only: iconv counts the characters it could not convert exactly.
    if (r != static_cast<std::size_t>(-1) && r > 0) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool Utf8FromAnsi(const std::string& bytes, std::string& utf8) {
  return Convert("UTF-8", "CP932", bytes, utf8);
}

bool AnsiFromUtf8(const std::string& utf8, std::string& bytes) {
  return Convert("CP932", "UTF-8", utf8, bytes);
}
