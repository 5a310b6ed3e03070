/*
 * Paints the title picture and the window icon with QPainter at the size asked for, so no image
 * file has to be loaded. Both use the same field symbol, placed and scaled by the picture's height
 * or the icon's side, so the proportions hold at other sizes.
 */
#include "setup/dialog/drawn_images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "controls/drawn_icon.h"

namespace {

QFont TitleFont(int pixels, bool bold) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Three arcs of a reader's field beside a small tag outline.
void DrawField(QPainter& p, QPointF centre, qreal scale, const QColor& colour) {
  QPen pen(colour, 2.0 * scale);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    const qreal r = 5.0 * scale * i;
    // Qt counts angles in sixteenths of a degree from three o'clock, so each arc runs from -50 to
    // +50 degrees and bulges to the right. The radii are 5, 10 and 15 times the scale.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
  }
  p.setBrush(colour);
  p.drawEllipse(centre, 2.0 * scale, 2.0 * scale);
}

}  // namespace

QPixmap DrawTitlePicture(QSize size) {
  QPixmap pixmap(size);
  // A new pixmap has undefined contents; this fill also keeps the area outside the rounded corners
  // clear.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the one-pixel outline wholly inside the pixmap.
  const QRectF r = QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0.0, QColor(38, 84, 160));
  fill.setColorAt(1.0, QColor(16, 42, 96));
  QPainterPath shape;
  shape.addRoundedRect(r, r.height() / 4, r.height() / 4);
  p.fillPath(shape, fill);
  p.setPen(QPen(QColor(120, 160, 220), 1.0));
  p.drawPath(shape);

  const qreal h = r.height();
  DrawField(p, QPointF(r.left() + h * 0.45, r.center().y()), h / 40.0, QColor(255, 255, 255));
  const QRectF text = r.adjusted(h * 1.1, 0, -h * 0.3, 0);
  p.setPen(Qt::white);
  p.setFont(TitleFont(static_cast<int>(h * 0.42), true));
  // The title's band runs from 8% to 58% of the height and the subtitle's from 56% to 94%, so a
  // change to one offset needs a look at the other.
  p.drawText(text.adjusted(0, h * 0.08, 0, -h * 0.42), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Corvane R/W"));
  p.setPen(QColor(190, 210, 240));
  p.setFont(TitleFont(static_cast<int>(h * 0.26), false));
  p.drawText(text.adjusted(0, h * 0.56, 0, -h * 0.06), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Initial Setting Software"));
  return pixmap;
}

QIcon DrawProgramIcon() {
  return DrawIcon([](QPainter& p, int side) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), side / 5.0, side / 5.0);
    p.fillPath(shape, QColor(30, 70, 140));
    DrawField(p, QPointF(side * 0.3, side * 0.5), side / 24.0, Qt::white);
  });
}
