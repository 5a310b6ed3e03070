#include "controls/text_measure.h"

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>
#include <algorithm>

QSize MeasureText(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  int width = 0;
  int height = 0;
  // Every line counts, an empty one too: its height is the font's line height.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    width = std::max(width, metrics.horizontalAdvance(line));
    height = std::max(height, metrics.height());
  }
  return QSize(width, height);
}

QSize MeasureText(const QWidget* widget, const QString& text) {
  return MeasureText(widget->font(), text);
}
