#pragma once

#include <string>

// The product version a.b.c.d of a program. Each executable hands its own to SetProductVersion
// before main (CMake: corvane_product_version); Windows builds also carry it in their version
// resource, which is what VersionText and VersionNumber read there.
struct ProductVersion {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  bool present = false;  // false: the program has no version (text "" and number 0)
};

// "%d.%d%d" of the product version's a, c and d ("1.27" for 1.0.2.7); empty without a version.
std::string FormatVersionText(const ProductVersion& version);
// a * 100 + c * 10 + d (127 for 1.0.2.7); 0 without a version.
int VersionNumberOf(const ProductVersion& version);

// The version of the running program; a program that set none has none.
void SetProductVersion(const ProductVersion& version);
ProductVersion RunningProductVersion();

// The same as text and number. The engines take them as data from the program.
std::string VersionText();
int VersionNumber();
