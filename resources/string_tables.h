#pragma once

#include "base/string_table.h"

// The string tables of the two programs, generated from resources/monitor/ and
// resources/setup/ (libraries monitor_strings and setup_strings): strings.txt the Japanese
// texts, strings_en.txt the English texts of the same ids, layout_en.txt the English captions
// of the dialog layouts.
const StringTable* MonitorStringTable();
const StringTable* MonitorStringTableEn();
const LayoutTable* MonitorLayoutTableEn();
const StringTable* SetupStringTable();
const StringTable* SetupStringTableEn();
const LayoutTable* SetupLayoutTableEn();

// Installs the program's texts in `language` (string table, layout captions, the current
// language).
void InstallMonitorTexts(TextLanguage language);
void InstallSetupTexts(TextLanguage language);
