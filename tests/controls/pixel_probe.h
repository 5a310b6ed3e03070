#pragma once

// Small helpers for looking at rendered widgets pixel by pixel.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <functional>

inline bool NearColor(QRgb pixel, const QColor& want, int tolerance = 6) {
  return std::abs(qRed(pixel) - want.red()) <= tolerance &&
         std::abs(qGreen(pixel) - want.green()) <= tolerance &&
         std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

struct InkArea {
  QRect box;      // bounding box of the matching pixels (null when none)
  int count = 0;  // number of matching pixels
};

inline InkArea FindInk(const QImage& image, const std::function<bool(QRgb)>& matches) {
  InkArea ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!matches(image.pixel(x, y))) continue;
      ++ink.count;
      ink.box = ink.box.united(QRect(x, y, 1, 1));
    }
  }
  return ink;
}

// Pixels that differ clearly from `background`.
inline InkArea FindInkOn(const QImage& image, const QColor& background) {
  return FindInk(image, [&](QRgb p) { return !NearColor(p, background, 60); });
}

// What `child` looks like inside its parent, parent background included.
inline QImage GrabInParent(QWidget* child) {
  return child->parentWidget()
      ->grab()
      .toImage()
      .convertToFormat(QImage::Format_RGB32)
      .copy(child->geometry());
}
