/*
 * Paints the button faces in code and hands them out by numeric bitmap id. ButtonBitmap looks in
 * the pixmap cache first; on a miss it chooses size, caption or glyph, colour and face for the id,
 * has DrawCaptionButton or DrawIconButton paint them, and stores the result. Both painters start
 * from a transparent pixmap and lay body, edges and then caption or glyph over one another, so the
 * order of the drawing calls decides what is seen. Pixmaps need a running GUI application, so
 * nothing here may be called before it exists.
 */
#include "controls/button_images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>
#include <algorithm>

#include "controls/layout_caption.h"

namespace {

const QColor kGreen(52, 168, 64);
const QColor kRed(206, 52, 46);
const QColor kOrange(240, 140, 28);
const QColor kBlue(38, 108, 200);
const QColor kDisabledGrey(122, 124, 124);
const QColor kIconSquare(44, 46, 46);

QPixmap TransparentPixmap(QSize size) {
  QPixmap pixmap(size);
  // A new pixmap holds undefined pixels; without the fill they would show in the corners outside
  // the rounded shape.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QFont CaptionFont(int pixel_size) {
  QFont font;
  // Japanese UI faces first; the font database falls back to any face with the glyphs.
  font.setFamilies({QStringLiteral("Meiryo UI"), QStringLiteral("Yu Gothic UI"),
                    QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("Noto Sans JP")});
  // Pixels, not points: the caption keeps its proportion to the pixmap whatever the screen's DPI.
  font.setPixelSize(pixel_size);
  font.setBold(true);
  return font;
}

// The outline runs once round the centre, alternating between the two radii. With 8 teeth a step
// is 45 degrees: a tooth is 19.8 degrees wide at its foot and 12.6 at its tip, which gives the
// sloping flanks. `teeth` must be above 0, as it divides the circle.
QPainterPath GearPath(const QPointF& centre, qreal outer, qreal inner, qreal hole, int teeth) {
  QPainterPath gear;
  const qreal step = 2.0 * M_PI / teeth;
  for (int i = 0; i < teeth; ++i) {
    const qreal a = i * step;
    // Each tooth: rise to the outer radius over the first part of its step, fall back after.
    const qreal a0 = a - step * 0.22;
    const qreal a1 = a - step * 0.14;
    const qreal a2 = a + step * 0.14;
    const qreal a3 = a + step * 0.22;
    const QPointF p0 = centre + QPointF(qCos(a0), qSin(a0)) * inner;
    if (i == 0) {
      gear.moveTo(p0);
    } else {
      gear.lineTo(p0);
    }
    gear.lineTo(centre + QPointF(qCos(a1), qSin(a1)) * outer);
    gear.lineTo(centre + QPointF(qCos(a2), qSin(a2)) * outer);
    gear.lineTo(centre + QPointF(qCos(a3), qSin(a3)) * inner);
    // This is the foot where the next tooth begins, so the line along the valley ends exactly on
    // its first point; after the last tooth it comes back to the start of the outline.
    const qreal next = a + step - step * 0.22;
    gear.lineTo(centre + QPointF(qCos(next), qSin(next)) * inner);
  }
  gear.closeSubpath();
  QPainterPath hole_path;
  hole_path.addEllipse(centre, hole, hole);
  // The hole is cut out of the path instead of painted over, so the button's gradient shows
  // through it.
  return gear.subtracted(hole_path);
}

}  // namespace

QPixmap DrawCaptionButton(QSize size, const QString& caption, const QColor& base, ButtonFace face) {
  QPixmap pixmap = TransparentPixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const bool pressed = face == ButtonFace::kPressed;
  // A disabled button ignores `base`; all of them share one grey. A pressed one has its brightness
  // divided by 1.25.
  const QColor body = face == ButtonFace::kDisabled ? kDisabledGrey
                      : pressed                     ? base.darker(125)
                                                    : base;
  // The inset leaves room for the outer line. For 202 x 68 the body is 199 x 65; the dark line
  // covers 0.5 to 1.5 pixels from the pixmap's border and the light one 1.5 to 2.5, so they meet
  // at the body's edge without overlapping.
  const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
  // A height of 68 would give 14.96 and is held to 14; a height of 58 gives 12.76.
  const qreal radius = std::min(size.height() * 0.22, 14.0);

  QPainterPath outline;
  outline.addRoundedRect(shape, radius, radius);
  QLinearGradient fill(shape.topLeft(), shape.bottomLeft());
  fill.setColorAt(0.0, body.lighter(118));
  fill.setColorAt(1.0, body.darker(118));
  p.fillPath(outline, fill);

  // The gloss: a lighter band over the top half, fading downwards; weaker while pressed.
  QRectF top_half = shape.adjusted(2, 2, -2, 0);
  // The band starts 2 below the body's top, so taking 2 off its height makes it end at the middle:
  // with a body 65 high, 30.5.
  top_half.setHeight(shape.height() / 2.0 - 2);
  QPainterPath gloss;
  gloss.addRoundedRect(top_half, radius - 2, radius - 2);
  QLinearGradient shine(top_half.topLeft(), top_half.bottomLeft());
  shine.setColorAt(0.0, QColor(255, 255, 255, pressed ? 70 : 120));
  shine.setColorAt(1.0, QColor(255, 255, 255, pressed ? 15 : 30));
  p.fillPath(gloss, shine);

  // The thin light edge, and a darker outer line that separates the button from the panel.
  p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
  p.drawRoundedRect(shape.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
  p.setPen(QPen(QColor(255, 255, 255, pressed ? 110 : 170), 1.0));
  p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

  // The fraction is cut off: a height of 68 gives a 27 pixel font, 58 gives 23.
  p.setFont(CaptionFont(static_cast<int>(size.height() * 0.40)));
  // The caption is centred in the whole pixmap and moves one pixel right and down while pressed.
  const QRectF text_box =
      QRectF(QPointF(0, 0), QSizeF(size)).translated(pressed ? 1 : 0, pressed ? 1 : 0);
  // The shadow goes first, 1.5 pixels lower, so that the caption covers all but its lower rim.
  p.setPen(QColor(0, 0, 0, 90));
  p.drawText(text_box.translated(0, 1.5), Qt::AlignCenter, caption);
  p.setPen(face == ButtonFace::kDisabled ? QColor(222, 222, 222) : QColor(255, 255, 255));
  p.drawText(text_box, Qt::AlignCenter, caption);
  return pixmap;
}

QPixmap DrawIconButton(QSize size, ButtonGlyph glyph, ButtonFace face) {
  QPixmap pixmap = TransparentPixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  const bool pressed = face == ButtonFace::kPressed;
  const QRectF square = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
  QPainterPath outline;
  outline.addRoundedRect(square, 5, 5);
  // The square is nearly black, so a press is shown by lightening it, unlike the caption buttons,
  // which darken.
  const QColor body = pressed ? kIconSquare.lighter(150) : kIconSquare;
  QLinearGradient fill(square.topLeft(), square.bottomLeft());
  fill.setColorAt(0.0, body.lighter(125));
  fill.setColorAt(1.0, body.darker(110));
  p.fillPath(outline, fill);
  p.setPen(QPen(QColor(255, 255, 255, face == ButtonFace::kDisabled ? 50 : 90), 1.0));
  p.drawPath(outline);

  const QColor ink = face == ButtonFace::kDisabled ? QColor(112, 114, 114) : QColor(255, 255, 255);
  const QPointF centre = square.center() + (pressed ? QPointF(1, 1) : QPointF(0, 0));
  // Half the shorter side is the unit for every glyph measure, so glyphs scale with the button.
  // For 50 x 51 it is 23.5, and the gear's outer radius becomes about 14.6.
  const qreal reach = std::min(square.width(), square.height()) * 0.5;
  if (glyph == ButtonGlyph::kGear) {
    p.fillPath(GearPath(centre, reach * 0.62, reach * 0.46, reach * 0.20, 8), ink);
  } else if (glyph == ButtonGlyph::kChart) {
    // Three bars of a histogram standing on an axis, a trace over them.
    const qreal base = centre.y() + reach * 0.45, left = centre.x() - reach * 0.5;
    // Three bars and two gaps add up to 3 * 0.26 + 2 * 0.11 = 1.0 reach, which centres the group,
    // as `left` lies half a reach left of the centre.
    const qreal bar = reach * 0.26, gap = reach * 0.11;
    const qreal heights[3] = {0.45, 0.8, 0.6};
    for (int i = 0; i < 3; ++i) {
      // y grows downwards, so a bar's top is its height subtracted from the base.
      p.fillRect(QRectF(left + i * (bar + gap), base - reach * heights[i], bar, reach * heights[i]),
                 ink);
    }
    p.setPen(QPen(ink, reach * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left - reach * 0.1, base + reach * 0.08),
               QPointF(left + 3 * bar + 2 * gap + reach * 0.1, base + reach * 0.08));
  } else {
    // Any glyph other than gear and chart is drawn as a cross, two diagonals with round ends.
    QPen pen(ink, reach * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal arm = reach * 0.42;
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
  }
  return pixmap;
}

QPixmap ButtonBitmap(int bitmap_id) {
  // The application's pixmap cache keeps them: it is emptied before the GUI goes away, which a
  // static container would outlive.
  // Keyed by the language too: a caption drawn in one is not shown in the other.
  const QString key = QStringLiteral("corvane-button-%1-%2")
                          .arg(bitmap_id)
                          .arg(static_cast<int>(CurrentTextLanguage()));
  QPixmap cached;
  // A hit returns before any caption is looked up or painted.
  if (QPixmapCache::find(key, &cached)) return cached;

  const QSize large(202, 68);
  const QSize save(206, 58);
  const QSize icon(50, 51);
  const QString run = LayoutCaption("実行");
  const QString resume = LayoutCaption("再開");
  const QString reset = LayoutCaption("リセット");
  const QString stop = LayoutCaption("停止");
  const QString done = LayoutCaption("完了");
  const QString store = LayoutCaption("保存");
  QPixmap image;
  // The ids follow no regular order of faces: 155 is the disabled run button, between normal 154
  // and pressed 156. Resume, reset and done have no disabled id.
  switch (bitmap_id) {
    case 154:
      image = DrawCaptionButton(large, run, kGreen, ButtonFace::kNormal);
      break;
    case 156:
      image = DrawCaptionButton(large, run, kGreen, ButtonFace::kPressed);
      break;
    case 155:
      image = DrawCaptionButton(large, run, kGreen, ButtonFace::kDisabled);
      break;
    case 157:
      image = DrawCaptionButton(large, resume, kGreen, ButtonFace::kNormal);
      break;
    case 158:
      image = DrawCaptionButton(large, resume, kGreen, ButtonFace::kPressed);
      break;
    case 159:
      image = DrawCaptionButton(large, reset, kRed, ButtonFace::kNormal);
      break;
    case 160:
      image = DrawCaptionButton(large, reset, kRed, ButtonFace::kPressed);
      break;
    case 163:
      image = DrawCaptionButton(large, stop, kRed, ButtonFace::kNormal);
      break;
    case 165:
      image = DrawCaptionButton(large, stop, kRed, ButtonFace::kPressed);
      break;
    case 164:
      image = DrawCaptionButton(large, stop, kRed, ButtonFace::kDisabled);
      break;
    case 170:
      image = DrawCaptionButton(large, done, kOrange, ButtonFace::kNormal);
      break;
    case 171:
      image = DrawCaptionButton(large, done, kOrange, ButtonFace::kPressed);
      break;
    case 161:
      image = DrawCaptionButton(save, store, kBlue, ButtonFace::kNormal);
      break;
    case 162:
      image = DrawCaptionButton(save, store, kBlue, ButtonFace::kPressed);
      break;
    case 172:
      image = DrawCaptionButton(save, store, kBlue, ButtonFace::kDisabled);
      break;
    case 166:
      image = DrawIconButton(icon, ButtonGlyph::kGear, ButtonFace::kNormal);
      break;
    case 167:
      image = DrawIconButton(icon, ButtonGlyph::kGear, ButtonFace::kPressed);
      break;
    case 179:
      image = DrawIconButton(icon, ButtonGlyph::kGear, ButtonFace::kDisabled);
      break;
    case 300:
      image = DrawIconButton(icon, ButtonGlyph::kChart, ButtonFace::kNormal);
      break;
    case 301:
      image = DrawIconButton(icon, ButtonGlyph::kChart, ButtonFace::kPressed);
      break;
    case 302:
      image = DrawIconButton(icon, ButtonGlyph::kChart, ButtonFace::kDisabled);
      break;
    case 168:
      image = DrawIconButton(icon, ButtonGlyph::kCross, ButtonFace::kNormal);
      break;
    case 169:
      image = DrawIconButton(icon, ButtonGlyph::kCross, ButtonFace::kPressed);
      break;
    case 178:
      image = DrawIconButton(icon, ButtonGlyph::kCross, ButtonFace::kDisabled);
      break;
    default:
      // An unknown id gives a null pixmap, and nothing is cached for it.
      return QPixmap();
  }
  // The image is returned whether or not the cache keeps it; one dropped later is painted again at
  // the next request.
  QPixmapCache::insert(key, image);
  return image;
}
