#pragma once

// The product version in the version resource of an executable file. Windows only.
#include <string>

#include "base/product_version.h"

// The fixed product version a.b.c.d of `file`; `present` is false when the file has no version
// resource (or cannot be read).
ProductVersion ReadVersionResource(const std::wstring& file);

// Full path of the running program's own file.
std::wstring OwnProgramPath();
