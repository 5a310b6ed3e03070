#pragma once

#include <QLineEdit>

class QInputMethodEvent;
class QKeyEvent;

// A digits-only edit box: typed decimal digits and backspace go through; any other typed
// character, the control characters of Ctrl key combinations included, is dropped with the
// system beep. Only typing is filtered: text pasted from the context menu (or with Shift+Insert)
// arrives unchanged, so the pages that read these boxes check the text themselves. Editing and
// navigation keys that type no character (Delete, arrows, Home, End) and the dialog keys
// (Return, Escape, Tab) work as in any edit box. The length limit is QLineEdit::setMaxLength.
class CEditEx : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEditEx(QWidget* parent = nullptr);

  // Typed characters refused so far (each one beeped).
  int RefusedCount() const { return refused_count_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Refuse();

  int refused_count_ = 0;
};
