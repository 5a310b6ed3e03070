// The setting program in English: every text of the window English, every caption within the
// control the layout gives it, and a picture of every page.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>

#include "resources/string_tables.h"
#include "setup_gui_rig.h"
#include "tests/layout_language_check.h"

namespace {

TEST(EnglishLayout, EveryTextEnglishAndEveryCaptionWithinItsControl) {
  GuiRig japanese;
  TextLanguageScope english(InstallSetupTexts, TextLanguage::kEnglish);
  GuiRig rig;
  rig.dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.dialog.get()));
  EXPECT_TRUE(rig.dialog->windowTitle().startsWith("Corvane R/W Initial Setting Software"));
  EXPECT_EQ(rig.dialog->Tabs()->tabText(0), "Line");
  // Every page's tab shows at once, as the Japanese ones do: Windows' style pads tabs more than
  // Linux's, so this is measured on the platform's own tab bar, not on the captions alone.
  const QTabBar* bar = rig.dialog->Tabs()->tabBar();
  EXPECT_LE(bar->sizeHint().width(), rig.dialog->Tabs()->width())
      << "the tabs need more room than the tab bar has";
  EXPECT_EQ(JapaneseTexts(rig.dialog.get()), std::vector<QString>{});
  EXPECT_EQ(Overflows(rig.dialog.get(), japanese.dialog.get()), std::vector<std::string>{});
  for (int i = 0; i < rig.dialog->Tabs()->count(); ++i) {
    rig.dialog->Tabs()->setCurrentIndex(i);
    EXPECT_TRUE(SaveScreenshot(*rig.dialog, QStringLiteral("tagprep_en_tab%1").arg(i)));
  }
}

// A message of the program in English comes in a box of Qt's English.
TEST(EnglishLayout, ValidationMessagesInEnglish) {
  TextLanguageScope english(InstallSetupTexts, TextLanguage::kEnglish);
  GuiRig rig;
  rig.SetEdit(SetupWindow::kId, 1020, "255");
  rig.Click(SetupWindow::kId, 1012);
  ASSERT_EQ(rig.Messages().size(), 1u);
  EXPECT_EQ(
      rig.Messages()[0],
      "The device ID to write to the device is out of range.\nEnter an integer from 0 to 254.");
}

}  // namespace
