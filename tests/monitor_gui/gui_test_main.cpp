// The window tests need one QApplication for the whole run; without a display they run on the
// offscreen platform. Message boxes and file dialogs are answered by the tests' hooks.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/string_table.h"
#include "controls/qt_translation.h"
#include "resources/string_tables.h"
#include "tests/japanese_font_check.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // As the program starts: Japanese texts, Qt's own ones too where the build has them (the
  // test of Qt's texts says when it has not).
  InstallMonitorTexts(TextLanguage::kJapanese);
  InstallQtTranslation(TextLanguage::kJapanese);
  testing::AddGlobalTestEnvironment(new JapaneseFontCheck);
  return RUN_ALL_TESTS();
}
