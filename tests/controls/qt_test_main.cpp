// The widget tests need one QApplication for the whole run; without a display they run on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/japanese_font_check.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testing::AddGlobalTestEnvironment(new JapaneseFontCheck);
  return RUN_ALL_TESTS();
}
