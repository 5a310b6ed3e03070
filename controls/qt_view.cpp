/*
 * Looks a control up by id and picks the action by casting its widget to the types it may be, so a
 * text, colour or image call that fits no type reaches no widget. A value label's text goes
 * straight to the label, or into its entry while the pacer holds; ApplyWaitingTexts then delivers
 * it just before the held repaint. Text reads the entry first, so callers get their last write
 * either way.
 */
#include "controls/qt_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "controls/button_images.h"
#include "controls/image_button.h"
#include "controls/paint_pacer.h"
#include "controls/static_ex.h"

// Adding an id again replaces widget and flag but keeps the entry's image numbers and waiting
// text.
void QtView::Add(int id, QWidget* widget, bool readOnlyWhenDisabled) {
  Entry& e = entries_[id];
  e.widget = widget;
  e.readOnlyWhenDisabled = readOnlyWhenDisabled;
}

QWidget* QtView::Widget(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.widget;
}

void QtView::PaceWith(PaintPacer* pacer) {
  pacer_ = pacer;
  // The callback captures this, so the view must still exist whenever the pacer runs it.
  if (pacer_) pacer_->SetBeforeHeldRepaint([this] { ApplyWaitingTexts(); });
}

void QtView::ApplyWaitingTexts() {
  for (auto& [id, e] : entries_) {
    if (!e.textWaits) continue;
    e.textWaits = false;
    if (auto* label = qobject_cast<CStaticEx*>(e.widget)) {
      label->SetText(QString::fromStdString(e.waitingText));
    }
  }
}

void QtView::SetText(int id, const std::string& text) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  QWidget* w = e.widget;
  // Tested before QLabel, its base class, which would match too and bypass the waiting.
  if (auto* label = qobject_cast<CStaticEx*>(w)) {
    if (pacer_ && pacer_->Holding()) {
      e.waitingText = text;
      e.textWaits = true;
      return;
    }
    // Drops an older waiting text, which the next flush would otherwise put over this one.
    e.textWaits = false;
    label->SetText(QString::fromStdString(text));
    return;
  }
  const QString t = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // QLineEdit::setText moves the cursor and clears the selection, so an equal text is skipped.
    if (edit->text() != t) edit->setText(t);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(t);
  } else if (auto* plain = qobject_cast<QLabel*>(w)) {
    plain->setText(t);
  }
}

void QtView::SetTextColor(int id, uint32_t bgr) {
  if (auto* label = As<CStaticEx>(id)) label->SetTextColor(bgr);
}

void QtView::SetBackColor(int id, uint32_t bgr) {
  if (auto* label = As<CStaticEx>(id)) label->SetBkColor(bgr);
}

void QtView::SetEnabled(int id, bool enabled) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.widget == nullptr) return;
  if (it->second.readOnlyWhenDisabled) {
    if (auto* edit = qobject_cast<QLineEdit*>(it->second.widget)) {
      edit->setReadOnly(!enabled);
      return;
    }
  }
  it->second.widget->setEnabled(enabled);
}

void QtView::SetVisible(int id, bool visible) {
  if (QWidget* w = Widget(id)) w->setVisible(visible);
}

void QtView::SetImages(int id, int normal, int pressed, int disabled) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.images[0] = normal;
  it->second.images[1] = pressed;
  it->second.images[2] = disabled;
  if (auto* button = qobject_cast<CImageButton*>(it->second.widget)) {
    button->SetImages(ButtonBitmap(normal), ButtonBitmap(pressed), ButtonBitmap(disabled));
  }
}

std::string QtView::Text(int id) const {
  auto it = entries_.find(id);
  // With "2/10" on the label and "3/10" waiting, the answer is "3/10".
  if (it != entries_.end() && it->second.textWaits) return it->second.waitingText;
  QWidget* w = Widget(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  return {};
}

bool QtView::Enabled(int id) const {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.widget == nullptr) return false;
  if (it->second.readOnlyWhenDisabled) {
    // SetEnabled leaves such an edit enabled in Qt's sense, so only its read-only state tells.
    if (auto* edit = qobject_cast<QLineEdit*>(it->second.widget)) return !edit->isReadOnly();
  }
  return it->second.widget->isEnabled();
}

// The pointer stays valid because map entries don't move and none is erased; a later SetImages
// changes what it shows.
const int* QtView::Images(int id) const {
  static const int kNone[3] = {0, 0, 0};
  auto it = entries_.find(id);
  return it == entries_.end() ? kNone : it->second.images;
}
