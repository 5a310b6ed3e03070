// Linux: the version the program handed over at start-up.
#include "base/product_version.h"

namespace {

ProductVersion& Stored() {
  static ProductVersion version;
  return version;
}

}  // namespace

void SetProductVersion(const ProductVersion& version) { Stored() = version; }

ProductVersion RunningProductVersion() { return Stored(); }
