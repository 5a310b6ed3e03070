#include "controls/edit_ex.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

// The ASCII digits only: the pages parse the boxes as plain decimal numbers, and a full-width
// digit from an input method would not parse there.
bool IsDecimalDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool AllDigits(const QString& text) {
  for (QChar c : text) {
    if (!IsDecimalDigit(c)) return false;
  }
  return !text.isEmpty();
}

// Keys a dialog uses for itself; an edit box in a dialog never sees them as typed characters.
bool IsDialogKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
         key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// A key of the main block that types a character (letters, digits, punctuation, space).
bool IsCharacterKey(int key) { return key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde; }

}  // namespace

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent) { setInputMethodHints(Qt::ImhDigitsOnly); }

void CEditEx::Refuse() {
  ++refused_count_;
  QApplication::beep();
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);

  if (IsDialogKey(key)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Backspace) {
    // Ctrl+Backspace types a delete character (127), not a backspace.
    if (ctrl && !alt) {
      Refuse();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Ctrl with a character key types a control character (Ctrl+V, Ctrl+C, Ctrl+A ...), which is
  // not a digit. Ctrl+H types the backspace character itself and so erases like Backspace.
  // Ctrl+Alt is AltGr on some keyboards and types an ordinary character instead.
  if (ctrl && !alt && key == Qt::Key_H) {
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)));
    QLineEdit::keyPressEvent(&backspace);
    event->accept();
    return;
  }
  if (ctrl && !alt && IsCharacterKey(key)) {
    Refuse();
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool types_character = !typed.isEmpty() && typed.at(0).isPrint();
  if (!types_character) {
    // Delete, arrows, Home, End, function keys and the like edit or move without typing.
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (AllDigits(typed)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  Refuse();
  event->accept();
}

void CEditEx::inputMethodEvent(QInputMethodEvent* event) {
  // Text committed by an input method is typed text too: keep its digits, refuse the rest.
  const QString committed = event->commitString();
  if (committed.isEmpty() || AllDigits(committed)) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QString digits;
  for (QChar c : committed) {
    if (IsDecimalDigit(c)) {
      digits.append(c);
    } else {
      Refuse();
    }
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
  event->accept();
}
