#pragma once

#include <string>

#include "base/string_table.h"
#include "resources/string_tables.h"

// Every setup test reads the setting program's own texts.
struct SetupStringsInstaller {
  SetupStringsInstaller() { SetStringTable(SetupStringTable()); }
};
inline const SetupStringsInstaller kSetupStringsInstalled{};

inline std::string Text(int id) { return LoadText(id); }
