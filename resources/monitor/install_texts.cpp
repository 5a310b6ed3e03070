#include "resources/string_tables.h"

void InstallMonitorTexts(TextLanguage language) {
  const bool english = language == TextLanguage::kEnglish;
  SetStringTable(english ? MonitorStringTableEn() : MonitorStringTable());
  // The layouts are written in Japanese: no table keeps them as they are.
  SetLayoutTable(english ? MonitorLayoutTableEn() : nullptr);
  SetCurrentTextLanguage(language);
}
