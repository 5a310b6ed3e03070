// The arguments of a Windows program: argv is in the ANSI code page, so they come from the wide
// command line (split by CommandLineToArgvW, the C runtime's rules but for rare runs of quotes)
// and go to UTF-8.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdlib>

#include "base/console_output.h"
#include "base/utf8_args.h"
#include "base/wide_text_win32.h"

namespace {

UINT previousOutputCodePage = 0;

void RestoreConsoleOutput() { SetConsoleOutputCP(previousOutputCodePage); }

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide command line the narrow one is all there is.
  if (wide == nullptr) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(NarrowUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

void UseUtf8Console() {
  RouteStreamsThroughConsole();
  // Without a console (output redirected to a file or pipe) the bytes pass through unchanged.
  const UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8 || previousOutputCodePage != 0) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  previousOutputCodePage = current;
  std::atexit(RestoreConsoleOutput);
}

std::string Utf8Environment(const std::string& name) {
  const wchar_t* value = _wgetenv(WidenUtf8(name).c_str());
  return value == nullptr ? std::string() : NarrowUtf8(value);
}
