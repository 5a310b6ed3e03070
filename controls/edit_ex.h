#pragma once

#include <QLineEdit>

class QInputMethodEvent;
class QKeyEvent;
class EditTextLimit;

// A digits-only edit box: typed decimal digits and backspace go through; any other typed
// character, the control characters of Ctrl key combinations included, is dropped with the
// system beep. Only typing is filtered: text pasted from the context menu (or with Shift+Insert)
// arrives unchanged, so the pages that read these boxes check the text themselves. Editing and
// navigation keys that type no character (Delete, arrows, Home, End) and the dialog keys
// (Return, Escape, Tab) work as in any edit box.
//
// The length limit (SetTextLimit) works like an edit control's text limit: it holds only what the
// user types, pastes or drops, and an insertion that would pass it is cut to what still fits. A
// text the program puts in with setText (a value loaded from a file) is shown whole, so that the
// check of the box judges the number itself and not its first digits; such a text takes nothing
// more until it is shorter than the limit. QLineEdit::setMaxLength would cut it when it is set,
// so it is not used with these boxes. The limit is the box's validator: do not set another one.
class CEditEx : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEditEx(QWidget* parent = nullptr);

  // Typed characters refused so far (each one beeped).
  int RefusedCount() const { return refused_count_; }

  // Limits typed and pasted text to `limit` characters; 0 (the default) sets no limit.
  void SetTextLimit(int limit);
  int TextLimit() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Refuse();

  int refused_count_ = 0;
  EditTextLimit* limit_ = nullptr;
};
