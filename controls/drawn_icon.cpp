/*
 * Paints each icon size separately through the callback instead of scaling one picture.
 */
#include "controls/drawn_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon DrawIcon(const std::function<void(QPainter& p, int side)>& draw) {
  QIcon icon;
  for (int side : {16, 32, 48, 256}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    // Painting must finish before the pixmap is copied.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
