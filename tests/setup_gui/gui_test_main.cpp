// The window tests share one QApplication and the setting program's texts; without a display
// they run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/string_table.h"
#include "controls/qt_translation.h"
#include "resources/string_tables.h"
#include "tests/japanese_font_check.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  // The tests read back what a file dialog was given before it runs; Windows' native dialog only
  // reports its selection after it has run, Qt's own dialog at once.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  // As the program starts: Japanese texts, Qt's own ones too where the build has them (the
  // test of Qt's texts says when it has not).
  InstallSetupTexts(TextLanguage::kJapanese);
  InstallQtTranslation(TextLanguage::kJapanese);
  testing::AddGlobalTestEnvironment(new JapaneseFontCheck);
  return RUN_ALL_TESTS();
}
