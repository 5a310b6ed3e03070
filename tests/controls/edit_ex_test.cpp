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

// The text limit holds what the user types or pastes, as an edit control's does; a text the
// program puts in is shown whole.
TEST_F(EditExTest, TheTextLimitHoldsTypedAndPastedTextOnly) {
  edit_->SetTextLimit(4);
  EXPECT_EQ(edit_->TextLimit(), 4);
  QTest::keyClicks(edit_.get(), QStringLiteral("123456"));
  EXPECT_EQ(edit_->text(), QStringLiteral("1234"));

  // A paste is cut to what still fits, wherever it goes in: from the clipboard with
  // Shift+Insert, over a selection, and in the middle of the text.
  edit_->clear();
  QTest::keyClicks(edit_.get(), QStringLiteral("12"));
  QApplication::clipboard()->setText(QStringLiteral("789"));
  QTest::keyClick(edit_.get(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit_->text(), QStringLiteral("1278"));
  EXPECT_EQ(edit_->cursorPosition(), 4);
  edit_->setSelection(1, 2);
  edit_->paste();
  EXPECT_EQ(edit_->text(), QStringLiteral("1788"));
  EXPECT_EQ(edit_->cursorPosition(), 3);
  edit_->setCursorPosition(2);
  edit_->insert(QStringLiteral("5"));
  EXPECT_EQ(edit_->text(), QStringLiteral("1788"));

  // Text set by the program is shown whole; it can be shortened but not lengthened.
  edit_->setText(QStringLiteral("1000000"));
  EXPECT_EQ(edit_->text(), QStringLiteral("1000000"));
  QTest::keyClick(edit_.get(), Qt::Key_End);
  QTest::keyClick(edit_.get(), Qt::Key_1);
  edit_->insert(QStringLiteral("2"));
  EXPECT_EQ(edit_->text(), QStringLiteral("1000000"));
  QTest::keyClick(edit_.get(), Qt::Key_Backspace);
  EXPECT_EQ(edit_->text(), QStringLiteral("100000"));
  // So can an input method's text.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("9"));
  QApplication::sendEvent(edit_.get(), &commit);
  EXPECT_EQ(edit_->text(), QStringLiteral("100000"));

  // Without a limit nothing is cut.
  edit_->SetTextLimit(0);
  EXPECT_EQ(edit_->TextLimit(), 0);
  QTest::keyClicks(edit_.get(), QStringLiteral("34"));
  EXPECT_EQ(edit_->text(), QStringLiteral("10000034"));
  EXPECT_EQ(edit_->RefusedCount(), 0);
}

}  // namespace
