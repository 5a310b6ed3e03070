/*
 * Applies text, colour, enabling and visibility changes to widgets looked up by control number.
 * Each setter goes through Widget() and does nothing when the number has no widget or the widget's
 * type does not support the change.
 */
#include "setup/dialog/qt_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "controls/static_ex.h"

QWidget* QtView::Widget(int control) const {
  auto it = widgets_.find(control);
  return it == widgets_.end() ? nullptr : it->second;
}

void QtView::SetText(int id, const std::string& text) {
  QWidget* w = Widget(id);
  const QString t = QString::fromStdString(text);
  // qobject_cast also gives null for a null pointer, so an unknown number falls through all four
  // branches without a separate check.
  if (auto* label = qobject_cast<CStaticEx*>(w)) {
    label->SetText(t);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(t);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(t);
  } else if (auto* plain = qobject_cast<QLabel*>(w)) {
    plain->setText(t);
  }
}

// Only a CStaticEx takes colours here; for a button or a line edit the call has no effect.
void QtView::SetTextColor(int id, uint32_t bgr) {
  if (auto* label = qobject_cast<CStaticEx*>(Widget(id))) label->SetTextColor(bgr);
}

void QtView::SetBackColor(int id, uint32_t bgr) {
  if (auto* label = qobject_cast<CStaticEx*>(Widget(id))) label->SetBkColor(bgr);
}

void QtView::SetEnabled(int id, bool enabled) {
  if (QWidget* w = Widget(id)) w->setEnabled(enabled);
}

void QtView::SetVisible(int id, bool visible) {
  if (QWidget* w = Widget(id)) w->setVisible(visible);
}
