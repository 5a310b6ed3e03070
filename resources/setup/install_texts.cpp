#include "resources/string_tables.h"

void InstallSetupTexts(TextLanguage language) {
  const bool english = language == TextLanguage::kEnglish;
  SetStringTable(english ? SetupStringTableEn() : SetupStringTable());
  // The layouts are written in Japanese: no table keeps them as they are.
  SetLayoutTable(english ? SetupLayoutTableEn() : nullptr);
  SetCurrentTextLanguage(language);
}
