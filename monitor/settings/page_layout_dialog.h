#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <algorithm>

#include "controls/dialog_units.h"

// Placing the controls of the dialog layouts, whose positions are dialog units.
inline void PlaceAt(QWidget* w, const DialogBaseUnits& units, int x, int y, int width, int height) {
  w->setGeometry(MapDialogRect(QRect(x, y, width, height), units));
}

// Drop-down lists give the height of their open list; closed they are one line high.
inline constexpr int kListHeightDu = 12;

inline QLabel* StaticText(QWidget* parent, const DialogBaseUnits& units, const QString& text, int x,
                          int y, int width, int height, bool right = false) {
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
  QRect placed = r.adjusted(0, 0, 0, 2);
  if (need > r.width()) {
    placed = right ? QRect(r.right() + 1 - need, r.y(), need, r.height() + 2)
                   : QRect(r.x(), r.y(), need, r.height() + 2);
  }
  label->setGeometry(placed);
  return label;
}
