#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;

// The dialog layouts place controls in dialog units: a quarter of the dialog font's average
// character width horizontally and an eighth of its line height vertically. Mapping them with
// the font actually used keeps the layouts' proportions whatever face stands in for the
// original one.
struct DialogBaseUnits {
  int x = 0;  // average character width in pixels
  int y = 0;  // character-cell height in pixels
};

// A font of the dialog layouts, as both programs use them: the described `face` where it is
// installed, else a Japanese-capable fallback, at the pixel size `points` has at 96 dots per inch
// (the layouts were made there).
QFont DialogFont(const char* face, int points);

// Average width of the 52 Latin letters, rounded to the nearest pixel, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& dialog_font);

// x * base.x / 4 and y * base.y / 8, rounded to the nearest pixel.
int MapDialogX(int x, DialogBaseUnits base);
int MapDialogY(int y, DialogBaseUnits base);
QPoint MapDialogPoint(QPoint point, DialogBaseUnits base);
// The four edges are mapped, not the size, so adjacent controls stay adjacent.
QRect MapDialogRect(const QRect& rect, DialogBaseUnits base);
QSize MapDialogSize(QSize size, DialogBaseUnits base);
