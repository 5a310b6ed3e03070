/*
 * Turns a product version, given or the running program's, into text and a number; `b` enters
 * neither.
 */
#include "base/product_version.h"

#include <cstdio>

std::string FormatVersionText(const ProductVersion& version) {
  if (!version.present) return std::string();
  // Three ints of at most 11 characters, the dot and the terminator fit.
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d%d", version.a, version.c, version.d);
  return text;
}

int VersionNumberOf(const ProductVersion& version) {
  if (!version.present) return 0;
  return version.a * 100 + version.c * 10 + version.d;
}

std::string VersionText() { return FormatVersionText(RunningProductVersion()); }

int VersionNumber() { return VersionNumberOf(RunningProductVersion()); }
