/*
 * Scans the arguments from left to right and answers the first help or version option it meets, so
 * `--version --help` prints the version alone.
 */
#include "base/help_option.h"

#include <cstdio>
#include <cstring>

#include "base/console_output.h"
#include "base/product_version.h"

bool AnswerHelpOrVersion(int argc, char** argv, const char* name, const char* help) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PutText(stdout, help);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      const ProductVersion v = RunningProductVersion();
      PrintText(stdout, "%s %d.%d.%d.%d\n", name, v.a, v.b, v.c, v.d);
      return true;
    }
  }
  // Other arguments are passed over without a message.
  return false;
}
