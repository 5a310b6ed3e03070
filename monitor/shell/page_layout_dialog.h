#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <algorithm>

#include "controls/dialog_units.h"
#include "controls/layout_caption.h"

// The dialog units of a layout font. The Japanese fallback faces carry a character cell far
// taller than the layouts' faces (about 2.7 times the average width against about 2.2), which
// would stretch every layout vertically by a third; the vertical unit is held to the layouts'
// proportion, and the texts keep their full line height (StaticText).
inline DialogBaseUnits LayoutUnitsOf(const QFont& font) {
  DialogBaseUnits u = BaseUnitsOf(font);
  u.y = std::min(u.y, (u.x * 13 + 3) / 6);
  return u;
}

// Placing the controls of the dialog layouts, whose positions are dialog units.
// The width the layout gives stays on the control ("layoutWidth"): a control sized to its text
// afterwards is still judged by it.
inline void PlaceAt(QWidget* w, const DialogBaseUnits& units, int x, int y, int width, int height) {
  const QRect r = MapDialogRect(QRect(x, y, width, height), units);
  w->setGeometry(r);
  w->setProperty("layoutWidth", r.width());
}

// Drop-down lists give the height of their open list; closed they are one line high.
inline constexpr int kListHeightDu = 12;

// `caption` is the layout's Japanese; the label shows it in the installed language.
inline QLabel* StaticText(QWidget* parent, const DialogBaseUnits& units, const QString& caption,
                          int x, int y, int width, int height, bool right = false) {
  const QString text = LayoutCaption(caption.toStdString());
  auto* label = new QLabel(text, parent);
  label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  // A fallback face a little wider than the original must not run a text into the control
  // beside it: such a text gets a smaller size of the same face, down to a readable minimum,
  // and only then the room it needs.
  const QRect r = MapDialogRect(QRect(x, y, width, height), units);
  QFont font = parent->font();
  const int minimum = std::max(8, font.pixelSize() - 3);
  while (font.pixelSize() > minimum && QFontMetrics(font).horizontalAdvance(text) > r.width()) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
  const int need = QFontMetrics(font).horizontalAdvance(text) + 1;
  const int lineHeight = std::max(r.height() + 2, QFontMetrics(font).height());
  QRect placed(r.x(), r.y(), r.width(), lineHeight);
  if (need > r.width()) {
    placed = right ? QRect(r.right() + 1 - need, r.y(), need, lineHeight)
                   : QRect(r.x(), r.y(), need, lineHeight);
  }
  label->setGeometry(placed);
  label->setProperty("layoutWidth", r.width());
  return label;
}
