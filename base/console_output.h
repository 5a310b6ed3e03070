#pragma once

#include <cstdio>
#include <string_view>

// The console programs' output. Their texts are UTF-8. A Windows console shows text in its own
// code page, which is not UTF-8 on a Japanese Windows (and Wine's console does not follow a
// change of it), so there UTF-8 written to a stream that is a console goes out as UTF-16 through
// WriteConsoleW; to a file or a pipe the bytes pass unchanged, as they do on every stream
// elsewhere. A character split between two writes is held back until its last byte comes.

// Writes `text` to `stream` (stdout, stderr).
void PutText(std::FILE* stream, std::string_view text);

// printf to `stream` through PutText. MinGW's C++ formats as GNU does (%zu), not as msvcrt.
#if defined(__MINGW32__)
__attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void PrintText(std::FILE* stream, const char* format, ...);

// Sends what std::cout and std::cerr are given through PutText too, for the programs that write
// through the streams. Called once at start (UseUtf8Console does); nothing to do outside Windows.
void RouteStreamsThroughConsole();
