#pragma once

#include "base/string_table.h"

// The string tables of the two programs, generated from resources/monitor/strings.txt and
// resources/setup/strings.txt (libraries monitor_strings and setup_strings).
const StringTable* MonitorStringTable();
const StringTable* SetupStringTable();
