#pragma once

#include <string>

// Text in the system's ANSI code page, what Notepad saves as "ANSI" and what the earlier Windows
// tools wrote: on Windows the system's code page (Shift_JIS, CP932, on a Japanese system); on
// Linux, which has no such setting, CP932, the code page of the users' files.

// `bytes` in that code page as UTF-8; false when they are no valid text of it.
bool Utf8FromAnsi(const std::string& bytes, std::string& utf8);

// `utf8` in that code page; false when a character has no place in it (nothing is replaced).
bool AnsiFromUtf8(const std::string& utf8, std::string& bytes);
