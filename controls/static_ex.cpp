#include "controls/static_ex.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "controls/bgr_color.h"
#include "controls/text_measure.h"

namespace {

QFont WithPixelSize(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

CStaticEx::CStaticEx(QWidget* parent) : CStaticEx(QString(), parent) {}

CStaticEx::CStaticEx(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // A plain static label starts at the top left; the dialogs set the alignment they need.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
}

void CStaticEx::Repaint() { update(); }

void CStaticEx::SetTextColor(uint32_t bgr) {
  if (bgr == text_color_) return;
  text_color_ = bgr;
  Repaint();
}

void CStaticEx::SetBkColor(uint32_t bgr) {
  if (bgr == background_color_) return;
  background_color_ = bgr;
  Repaint();
}

void CStaticEx::SetTransparent(bool on) {
  transparent_ = on;
  Repaint();
}

void CStaticEx::SetBorder(uint32_t bgr) {
  border_color_ = bgr;
  border_ = true;
  Repaint();
}

void CStaticEx::SetFontHeight(int pixels) {
  if (pixels <= 0) return;
  // The height asked for is the character-cell height (ascent + descent), as the layouts give
  // it, not the em size: start from the size that scales the cell to it and step to the
  // largest size whose cell still fits, since metrics are rounded per size.
  const QFont current = font();
  int size = pixels;
  const int cell = QFontMetrics(WithPixelSize(current, size)).height();
  if (cell > 0 && cell != pixels) {
    size =
        std::max(1, static_cast<int>((static_cast<long long>(pixels) * pixels + cell / 2) / cell));
  }
  for (int step = 0;
       step < 8 && size > 1 && QFontMetrics(WithPixelSize(current, size)).height() > pixels;
       ++step) {
    --size;
  }
  for (int step = 0; step < 8 && QFontMetrics(WithPixelSize(current, size + 1)).height() <= pixels;
       ++step) {
    ++size;
  }
  setFont(WithPixelSize(current, size));
  Repaint();
}

void CStaticEx::SetText(const QString& text) {
  if (this->text() == text) return;
  // QLabel repaints itself; the label is not opaque, so the window paints what lies under it
  // first, and a shorter new text leaves nothing of the old one behind.
  setText(text);
}

void CStaticEx::paintEvent(QPaintEvent* /*event*/) {
  ++paint_count_;
  QPainter painter(this);
  if (frameShape() != QFrame::NoFrame) drawFrame(&painter);
  // Everything below is laid out in client coordinates: inside the static edge, if any.
  const QRect inner = contentsRect();
  painter.translate(inner.topLeft());
  PaintText(painter, QRect(QPoint(0, 0), inner.size()));
}

void CStaticEx::PaintText(QPainter& painter, const QRect& client) {
  painter.setFont(font());
  const QColor text_color = BgrToQColor(text_color_);
  painter.setPen(text_color);

  const QString text = this->text();
  const Qt::Alignment style = alignment();
  const QSize extent = MeasureText(this, text);

  // A disabled label keeps its text but loses fill and frame, so it sits flat on the dialog.
  if (isEnabled()) {
    if (!transparent_) painter.fillRect(client, BgrToQColor(background_color_));
    if (border_) {
      const QColor frame = BgrToQColor(border_color_);
      const int w = client.width();
      const int h = client.height();
      painter.fillRect(QRect(0, 0, w, 1), frame);
      painter.fillRect(QRect(0, h - 1, w, 1), frame);
      painter.fillRect(QRect(0, 0, 1, h), frame);
      painter.fillRect(QRect(w - 1, 0, 1, h), frame);
    }
  }

  // Too wide: wrap at word boundaries; several lines that fit: one per line feed; otherwise a
  // single line. Vertical centring only ever applies to a single line, so wrapped and
  // multi-line texts start at the top.
  int layout = Qt::TextSingleLine;
  if (extent.width() > client.width()) {
    layout = Qt::TextWordWrap;
  } else if (text.contains(QLatin1Char('\n'))) {
    layout = 0;
  }
  const bool single_line = layout == Qt::TextSingleLine;
  const int vertical =
      (single_line && (style & Qt::AlignVCenter)) ? int(Qt::AlignVCenter) : int(Qt::AlignTop);

  // A framed label is a result cell and shows its text in one colour.
  const qsizetype slash = border_ ? -1 : text.indexOf(QLatin1Char('/'));
  if (slash < 0) {
    int horizontal = Qt::AlignLeft;
    if (style & Qt::AlignHCenter) {
      horizontal = Qt::AlignHCenter;
    } else if (style & Qt::AlignRight) {
      horizontal = Qt::AlignRight;
    }
    QRect box = client;
    if (frameShape() != QFrame::NoFrame) {
      box.adjust(4, 0, -4, 0);
    } else {
      box.adjust(2, 1, 0, 0);
    }
    painter.drawText(box, layout | horizontal | vertical, text);
    return;
  }

  // "passes/executions": the pair is centred as a whole, the part after the slash in orange.
  const QString left = text.left(slash + 1);
  const QString right = text.mid(slash + 1);
  const int wl = MeasureText(this, left).width();
  const int wr = MeasureText(this, right).width();
  const int right_edge = client.x() + client.width();
  const int x = (right_edge - wl - wr) / 2;
  const int flags = layout | Qt::AlignLeft | vertical;
  painter.drawText(QRect(x, client.top(), wl, client.height()), flags, left);
  painter.setPen(BgrToQColor(kSecondTextColor));
  painter.drawText(QRect(x + wl, client.top(), wr, client.height()), flags, right);
}
