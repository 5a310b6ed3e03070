/*
 * Converts text in two passes: a first call without a buffer returns the length, a second fills a
 * string of that size. Empty input, or a count of zero or less, gives an empty string.
 */
#pragma once

// UTF-8 <-> UTF-16 for the wide Win32 calls. Windows only.
#include <windows.h>

#include <string>

inline std::wstring WidenUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  // With an explicit length the terminator is not counted, and embedded nulls are converted like
  // other characters.
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

inline std::string NarrowUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), count, nullptr, nullptr);
  return narrow;
}
