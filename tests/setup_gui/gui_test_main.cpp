// The window tests share one QApplication and the setting program's texts; without a display
// they run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/string_table.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  SetStringTable(SetupStringTable());
  return RUN_ALL_TESTS();
}
