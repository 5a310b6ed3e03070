#include "controls/edit_ex.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>
#include <algorithm>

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

// The text limit of a CEditEx. QLineEdit asks its validator about every change of the text, the
// program's setText included; setText clears the undo history before it asks, while every edit
// of the user (typing, pasting, dropping, an input method) is recorded there first. So a change
// with no undo step behind it is the program's own text and passes whole.
class EditTextLimit : public QValidator {
 public:
  EditTextLimit(int limit, QLineEdit* edit) : QValidator(edit), edit_(edit), limit_(limit) {
    accepted_ = edit->text();
    QObject::connect(edit, &QLineEdit::textChanged, this,
                     [this](const QString& text) { accepted_ = text; });
  }

  int Limit() const { return limit_; }

  State validate(QString& input, int& pos) const override {
    if (!edit_->isUndoAvailable() || input.size() <= limit_ || input.size() < accepted_.size() ||
        input == accepted_)
      return Acceptable;
    // Typed or pasted text that would pass the limit is cut to what still fits, as an edit
    // control cuts an insertion; a text already longer than the limit (put in whole) takes
    // nothing more. The inserted part ends at the cursor and starts where the text stops
    // matching the old one.
    const qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
    const qsizetype tail = input.size() - end;  // the old text's end, after the cursor
    const qsizetype lastStart = std::clamp<qsizetype>(accepted_.size() - tail, 0, end);
    qsizetype start = 0;
    while (start < lastStart && accepted_[start] == input[start]) ++start;
    const qsizetype kept = start + tail;
    const qsizetype room = std::clamp<qsizetype>(limit_ - kept, 0, end - start);
    input = input.left(start) + input.mid(start, room) + input.mid(end);
    pos = static_cast<int>(start + room);
    return Acceptable;
  }

 private:
  QLineEdit* edit_;
  int limit_;
  QString accepted_;
};

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent) { setInputMethodHints(Qt::ImhDigitsOnly); }

void CEditEx::SetTextLimit(int limit) {
  if (limit_ != nullptr) {
    setValidator(nullptr);
    delete limit_;
    limit_ = nullptr;
  }
  if (limit <= 0) return;
  limit_ = new EditTextLimit(limit, this);
  setValidator(limit_);
}

int CEditEx::TextLimit() const { return limit_ == nullptr ? 0 : limit_->Limit(); }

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
