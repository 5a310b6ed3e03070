/*
 * Prints the failed check and its place to stderr, then aborts.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"

void FuzzFailure(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}
