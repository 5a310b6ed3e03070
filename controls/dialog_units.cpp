/*
 * Converts dialog-unit layouts to pixels. BaseUnitsOf measures a font, such as one from
 * DialogFont, and the mapping functions scale by the result. Nothing is stored, so callers pass
 * the same base for a whole dialog.
 */
#include "controls/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

QFont DialogFont(const char* face, int points) {
  QFont font;
  // Where the layout's face is missing, the Japanese UI faces every Windows has, then the
  // Japanese faces of a Linux desktop.
  font.setFamilies({QString::fromUtf8(face), QStringLiteral("MS UI Gothic"),
                    QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
  // Adding half the divisor rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13.
  font.setPixelSize((points * 96 + 36) / 72);
  return font;
}

namespace {

// a * b / c rounded half away from zero.
int MulDivRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  // Division truncates toward zero, so a negative product needs the half subtracted: -3 * 6 / 4
  // gives (-18 - 2) / 4 = -5.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& dialog_font) {
  const QFontMetrics metrics(dialog_font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halving after the + 1 rounds: 338 pixels give 13, then 14 / 2 = 7.
  return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

int MapDialogX(int x, DialogBaseUnits base) { return MulDivRounded(x, base.x, 4); }

int MapDialogY(int y, DialogBaseUnits base) { return MulDivRounded(y, base.y, 8); }

QPoint MapDialogPoint(QPoint point, DialogBaseUnits base) {
  return QPoint(MapDialogX(point.x(), base), MapDialogY(point.y(), base));
}

QRect MapDialogRect(const QRect& rect, DialogBaseUnits base) {
  const int left = MapDialogX(rect.x(), base);
  const int top = MapDialogY(rect.y(), base);
  // With base.x 7, x 2 and width 1 give edges 4 and 5.
  const int right = MapDialogX(rect.x() + rect.width(), base);
  const int bottom = MapDialogY(rect.y() + rect.height(), base);
  return QRect(left, top, right - left, bottom - top);
}

QSize MapDialogSize(QSize size, DialogBaseUnits base) {
  return QSize(MapDialogX(size.width(), base), MapDialogY(size.height(), base));
}
