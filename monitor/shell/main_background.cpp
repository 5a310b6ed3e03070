/*
 * Paints the main window's fixed picture into a pixmap and draws the program's icon.
 * DrawMainBackground lays the picture out in absolute pixels and works from back to front: body,
 * header, frames, then each panel before the captions and rules that lie on it. Captions go
 * through Text, which translates them and, through the shared g_drawn pointer, also lists them for
 * the caller. The window places its live labels over this picture with coordinates of its own, so
 * a move here needs the matching move in CreateControls.
 */
#include "monitor/shell/main_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "controls/drawn_icon.h"
#include "controls/layout_caption.h"
#include "monitor/engine/cycle_record.h"

namespace {

using namespace main_colors;

QFont FontOf(const QFont& face, int pixels, bool bold = false) {
  QFont f = face;
  // A pixel size replaces the point size of `face`, so the captions keep their proportion to the
  // pixel layout at any screen DPI.
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Set only while DrawMainBackground runs; being shared by the whole process, it rules out two
// overlapping calls that collect captions.
std::vector<DrawnCaption>* g_drawn = nullptr;

// `caption` is the layout's Japanese (or a name that stays as it is in every language).
void Text(QPainter& p, const QRect& r, const char* caption, const QFont& font, const QColor& c,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  const QString text = LayoutCaption(caption);
  p.setFont(font);
  p.setPen(c);
  p.drawText(r, align, text);
  if (g_drawn != nullptr) g_drawn->push_back({r, text, font});
}

// A rounded panel with its drop shadow and a grey gradient from the top down to the body.
void Panel(QPainter& p, const QRect& r) {
  // The saved state keeps antialiasing from reaching the rules drawn later, whose one-pixel lines
  // at whole coordinates would blur over two rows.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Six faint layers, the farthest first (4.2 right, 5.4 down), add up to a soft edge: where all
  // overlap, about 42% black, 1 - (1 - 22/255)^6.
  for (int i = 6; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 22));
    p.drawRoundedRect(QRectF(r).translated(i * 0.7, i * 0.9).adjusted(-1, -1, 1, 1), 12, 12);
  }
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(125, 125, 125));
  g.setColorAt(0.55, QColor(72, 75, 75));
  g.setColorAt(1, kBody);
  p.setBrush(g);
  p.setPen(QPen(QColor(140, 142, 142, 120), 1));
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and inside
  // `r`.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.restore();
}

void Rule(QPainter& p, int x1, int x2, int y) {
  p.setPen(QPen(kRule, 1));
  p.drawLine(x1, y, x2, y);
}

// The three commands' rows of a panel: each name at `x` above its rule, the rule up to `ruleRight`.
void CommandRows(QPainter& p, int x, int ruleRight, const int (&rules)[kCommandCount],
                 const QFont& font) {
  for (int k = 0; k < kCommandCount; ++k) {
    // The name's box ends 2 pixels above its rule: a rule at 238 gives a box from 208 up to 236.
    Text(p, QRect(x, rules[k] - 30, 140, 28), kCommandNames[k], font, kLightGrey);
    Rule(p, x - 4, ruleRight, rules[k]);
  }
}

}  // namespace

QPixmap DrawMainBackground(const QFont& face, std::vector<DrawnCaption>* drawn) {
  g_drawn = drawn;
  QPixmap pixmap(953, 693);
  pixmap.fill(kBody);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Header bar and title.
  p.fillRect(0, 0, 953, 70, kHeader);
  Text(p, QRect(30, 12, 230, 46), "MONITORING", FontOf(face, 34, true), kLightGrey);

  // Test count.
  Text(p, QRect(30, 95, 140, 30), "試行回数", FontOf(face, 26, true), kOrange);
  p.fillRect(QRect(175, 88, 219, 54), kCountFill);
  p.setPen(QPen(kFrameGrey, 1));
  // A one-pixel pen makes drawRect cover one pixel more each way, so 218 x 53 outlines the 219 x
  // 54 fill exactly. The count box, 217 x 52 at (176, 89), fits just inside.
  p.drawRect(QRect(175, 88, 218, 53));

  // Device ID and UID.
  const QFont heading = FontOf(face, 20, true);
  Text(p, QRect(420, 97, 78, 34), "装置ID", heading, kLightGrey, Qt::AlignRight | Qt::AlignVCenter);
  Text(p, QRect(610, 97, 64, 34), "UID", heading, kLightGrey, Qt::AlignRight | Qt::AlignVCenter);
  p.setPen(QPen(kDarkFrame, 2));
  p.drawRect(QRect(503, 97, 67, 34));
  p.drawRect(QRect(680, 97, 250, 34));

  const QFont title = FontOf(face, 22, true);
  const QFont column = FontOf(face, 16);
  const QFont row = FontOf(face, 18, true);

  // Processing time.
  Panel(p, QRect(0, 157, 633, 251));
  Text(p, QRect(18, 162, 200, 32), "実行時間", title, kGreen);
  Text(p, QRect(332, 180, 95, 20), "平均値", column, kLightGrey, Qt::AlignCenter);
  Text(p, QRect(426, 180, 115, 20), "標準偏差 σ", column, kLightGrey, Qt::AlignCenter);
  Text(p, QRect(535, 180, 95, 20), "3σ", column, kLightGrey, Qt::AlignCenter);
  const int timeRules[kCommandCount] = {238, 302, 365};
  CommandRows(p, 18, 619, timeRules, row);

  // RSSI.
  Panel(p, QRect(0, 425, 465, 268));
  Text(p, QRect(18, 430, 230, 32), "通信レベル（RSSI）", title, kGreen);
  Text(p, QRect(258, 436, 100, 26), "RX_INPUT", column, kLightGrey);
  Rule(p, 258, 455, 462);
  Text(p, QRect(240, 474, 92, 20), "平均値", column, kLightGrey, Qt::AlignCenter);
  Text(p, QRect(333, 474, 100, 20), "標準偏差 σ", column, kLightGrey, Qt::AlignCenter);
  // Shared by the two lower panels, so that their rows line up.
  const int panelRules[kCommandCount] = {530, 593, 657};
  CommandRows(p, 18, 451, panelRules, row);

  // Communication stability.
  Panel(p, QRect(484, 425, 463, 268));
  Text(p, QRect(502, 430, 200, 32), "通信安定度", title, kGreen);
  Text(p, QRect(645, 474, 208, 20), "成功回数", column, kLightGrey, Qt::AlignCenter);
  Text(p, QRect(844, 474, 100, 20), "成功率", column, kLightGrey, Qt::AlignCenter);
  CommandRows(p, 502, 933, panelRules, row);
  // The list belongs to the caller and may be gone by the next call.
  g_drawn = nullptr;
  return pixmap;
}

QIcon DrawAppIcon() {
  return DrawIcon([](QPainter& p, int size) {
    p.setPen(Qt::NoPen);
    p.setBrush(kHeader);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    // Three bars of a level meter in the panels' colours.
    const double w = size / 5.0;
    const QColor colors[3] = {kGreen, kOrange, kLightGrey};
    const double heights[3] = {0.45, 0.7, 0.9};
    for (int i = 0; i < 3; ++i) {
      // Bars stand on a line at 0.9 of the size. At size 40 the tallest is 28.8 high, from 7.2
      // down to 36, and the three span 4.8 to 35.2 across, leaving equal side margins.
      const double h = size * heights[i] * 0.8;
      p.setBrush(colors[i]);
      p.drawRect(QRectF(w * (0.6 + i * 1.4), size * 0.9 - h, w, h));
    }
  });
}
