#pragma once

// The product version a.b.c.d of the running program. Each executable compiles its own in
// (CMake: corvane_product_version); Windows builds also carry it in their version resource.
struct ProductVersion {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  bool present = false;  // false: the program has no version (text "" and number 0)
};

// Defined once per executable by the generated file of corvane_product_version().
ProductVersion CompiledProductVersion();
