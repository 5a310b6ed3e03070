#include "controls/edit_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <memory>

namespace {

class EditExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_ = std::make_unique<CEditEx>();
    edit_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit_.get()));
    edit_->setFocus();
  }
  std::unique_ptr<CEditEx> edit_;
};

TEST_F(EditExTest, TypedDigitsPassAndOtherCharactersAreRefused) {
  QTest::keyClicks(edit_.get(), QStringLiteral("12a3"));
  EXPECT_EQ(edit_->text(), QStringLiteral("123"));
  EXPECT_EQ(edit_->RefusedCount(), 1);
}

TEST_F(EditExTest, LettersSignsSpacesAndCtrlCombinationsAreRefused) {
  edit_->setText(QStringLiteral("45"));
  QApplication::clipboard()->setText(QStringLiteral("99"));
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  };
  const Key keys[] = {{Qt::Key_A, Qt::NoModifier},      {Qt::Key_Minus, Qt::NoModifier},
                      {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_Plus, Qt::ShiftModifier},
                      {Qt::Key_Period, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier},
                      {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
                      {Qt::Key_X, Qt::ControlModifier}};
  int refused = 0;
  for (const Key& k : keys) {
    QTest::keyClick(edit_.get(), k.key, k.mods);
    ++refused;
    EXPECT_EQ(edit_->text(), QStringLiteral("45")) << k.key;
    EXPECT_EQ(edit_->RefusedCount(), refused) << k.key;
  }
  // A real keyboard reports the control character that Ctrl with a letter types.
  for (Qt::Key key : {Qt::Key_V, Qt::Key_A, Qt::Key_C}) {
    const QString control(QChar(key - Qt::Key_A + 1));
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, control);
    QApplication::sendEvent(edit_.get(), &press);
    ++refused;
    EXPECT_EQ(edit_->text(), QStringLiteral("45")) << key;
    EXPECT_EQ(edit_->RefusedCount(), refused) << key;
  }
}

TEST_F(EditExTest, BackspaceAndEditingKeysWork) {
  QTest::keyClicks(edit_.get(), QStringLiteral("1234"));
  QTest::keyClick(edit_.get(), Qt::Key_Backspace);
  EXPECT_EQ(edit_->text(), QStringLiteral("123"));
  QTest::keyClick(edit_.get(), Qt::Key_Home);
  QTest::keyClick(edit_.get(), Qt::Key_Delete);
  EXPECT_EQ(edit_->text(), QStringLiteral("23"));
  QTest::keyClick(edit_.get(), Qt::Key_End);
  // Ctrl+H types the backspace character: it erases too.
  QTest::keyClick(edit_.get(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(edit_->text(), QStringLiteral("2"));
  QTest::keyClick(edit_.get(), Qt::Key_Return);
  EXPECT_EQ(edit_->RefusedCount(), 0);
}

TEST_F(EditExTest, PastedTextIsNotFiltered) {
  QApplication::clipboard()->setText(QStringLiteral("ab-1"));
  edit_->paste();
  EXPECT_EQ(edit_->text(), QStringLiteral("ab-1"));
  edit_->clear();
  QTest::keyClick(edit_.get(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit_->text(), QStringLiteral("ab-1"));
  EXPECT_EQ(edit_->RefusedCount(), 0);
}

TEST_F(EditExTest, InputMethodTextKeepsOnlyItsDigits) {
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("7x8"));
  QApplication::sendEvent(edit_.get(), &commit);
  EXPECT_EQ(edit_->text(), QStringLiteral("78"));
  EXPECT_EQ(edit_->RefusedCount(), 1);
  // Full-width digits are not the decimal digits the pages parse.
  QInputMethodEvent wide;
  wide.setCommitString(QStringLiteral("\uFF19"));
  QApplication::sendEvent(edit_.get(), &wide);
  EXPECT_EQ(edit_->text(), QStringLiteral("78"));
  EXPECT_EQ(edit_->RefusedCount(), 2);
}

}  // namespace
