// The ANSI code page on Windows: the system's own (CP_ACP), through the wide-character calls.
#include <windows.h>

#include <string>

#include "base/ansi_text.h"
#include "base/wide_text_win32.h"

bool Utf8FromAnsi(const std::string& bytes, std::string& utf8) {
  utf8.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const int count =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (count <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), count) !=
      count) {
    return false;
  }
  utf8 = NarrowUtf8(wide);
  return true;
}

bool AnsiFromUtf8(const std::string& utf8, std::string& bytes) {
  bytes.clear();
  if (utf8.empty()) return true;
  const std::wstring wide = WidenUtf8(utf8);
  if (wide.empty()) return false;
  const int size = static_cast<int>(wide.size());
  // No best-fit characters: a character the code page lacks fails the conversion rather than
  // turning into a look-alike or "?".
  BOOL defaulted = FALSE;
  const int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                        nullptr, &defaulted);
  if (count <= 0 || defaulted) return false;
  bytes.assign(static_cast<std::size_t>(count), '\0');
  defaulted = FALSE;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), count,
                          nullptr, &defaulted) != count ||
      defaulted) {
    bytes.clear();
    return false;
  }
  return true;
}
