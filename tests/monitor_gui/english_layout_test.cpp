// The monitoring program in English: every text of the main window and the parameter dialog
// English, every caption within the control (or the drawn rectangle) the layout gives it.
#include <gtest/gtest.h>

#include "monitor/engine/control_ids.h"
#include "monitor/shell/main_background.h"
#include "monitor/shell/setting_dialog.h"
#include "resources/string_tables.h"
#include "tagscope_rig.h"
#include "tests/layout_language_check.h"

namespace {

// Runs body on the parameter dialog from inside the click on the settings button, through the
// window's hook. A dialog that body leaves visible is rejected afterwards, so body need not close
// it.
void WithDialog(TagscopeRig& rig, const std::function<void(CSetting&)>& body) {
  rig.window->onSettingsDialog = [&](CSetting& d) {
    body(d);
    if (d.isVisible()) d.reject();
  };
  rig.Click(ctl::kSettings);
}

TEST(EnglishLayout, MainWindowAndParameterDialogEnglishAndWithinTheirControls) {
  // Declared outside the block because the window is checked after the English scope has ended.
  std::unique_ptr<TagscopeRig> english;
  {
    TextLanguageScope scope(InstallMonitorTexts, TextLanguage::kEnglish);
    english = std::make_unique<TagscopeRig>();
  }
  TagscopeRig japanese;
  ASSERT_TRUE(english->exposed);
  EXPECT_EQ(english->window->Button(ctl::kStart)->text(), "Start");
  EXPECT_EQ(JapaneseTexts(english->window.get()), std::vector<QString>{});
  EXPECT_EQ(Overflows(english->window.get(), japanese.window.get()), std::vector<std::string>{});
  english->Shot("tagscope_en_main.png");

  bool opened = false;
  // The English dialog is opened from within the Japanese one's hook, so both exist when Overflows
  // compares them.
  WithDialog(japanese, [&](CSetting& ja) {
    // The dialog comes up only on the click, after the first scope has ended, so English is
    // installed again.
    TextLanguageScope scope(InstallMonitorTexts, TextLanguage::kEnglish);
    WithDialog(*english, [&](CSetting& en) {
      opened = true;
      EXPECT_EQ(en.windowTitle(), "Parameter settings");
      EXPECT_EQ(JapaneseTexts(&en), std::vector<QString>{});
      EXPECT_EQ(Overflows(&en, &ja), std::vector<std::string>{});
      QDir().mkpath(CORVANE_SCREENSHOT_DIR);
      for (int i = 0; i < en.Tabs()->count(); ++i) {
        en.Tabs()->setCurrentIndex(i);
        en.grab().save(QStringLiteral(CORVANE_SCREENSHOT_DIR "/tagscope_en_param%1.png").arg(i));
      }
    });
  });
  // The checks sit in nested hooks; without this flag a dialog that never opened would pass
  // unnoticed.
  EXPECT_TRUE(opened);
}

// The background's captions are drawn into rectangles of their own.
TEST(EnglishLayout, TheBackgroundsCaptionsFitTheirRectangles) {
  const QFont face = TagscopeRig().window->font();
  std::vector<DrawnCaption> ja, en;
  DrawMainBackground(face, &ja);
  {
    TextLanguageScope scope(InstallMonitorTexts, TextLanguage::kEnglish);
    DrawMainBackground(face, &en);
  }
  // The loop indexes ja by en's positions, so the counts must match; an empty list would check
  // nothing.
  ASSERT_EQ(en.size(), ja.size());
  ASSERT_FALSE(en.empty());
  for (std::size_t i = 0; i < en.size(); ++i) {
    SCOPED_TRACE(en[i].text.toStdString() + " in " + en[i].font.family().toStdString());
    EXPECT_FALSE(HasJapanese(en[i].text));
    const int width = CaptionWidth(en[i].font, en[i].text);
    // A caption wider than its rectangle still passes if it is no wider than the Japanese one: 110
    // px in 100 px passes against 112 px, but not against 105 px.
    EXPECT_TRUE(width <= en[i].rect.width() || width <= CaptionWidth(ja[i].font, ja[i].text))
        << width << " px in " << en[i].rect.width() << " px";
  }
}

}  // namespace
