/*
 * Checks the conversion of dialog units to pixels, with fixed base units for exact numbers and
 * with a real font for the base units themselves.
 */
#include "controls/dialog_units.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

namespace {

TEST(DialogUnits, MapsQuarterWidthsAndEighthHeightsRounded) {
  // The version label shows the rule: its left edge 149 * 7 / 4 = 260.75 gives 261, its right edge
  // 253 * 7 / 4 = 442.75 gives 443, so the width is 182.
  const DialogBaseUnits base{7, 13};
  struct Case {
    QRect units;
    QRect pixels;
  };
  const Case cases[] = {
      {QRect(0, 0, 4, 8), QRect(0, 0, 7, 13)},
      {QRect(4, 8, 40, 16), QRect(7, 13, 70, 26)},
      // 1 * 7 / 4 = 1.75 -> 2, 2 * 7 / 4 = 3.5 -> 4: edges are mapped, the width follows.
      {QRect(1, 1, 1, 1), QRect(2, 2, 2, 1)},
      // The main window's version label: 149, 17, 104, 14.
      {QRect(149, 17, 104, 14), QRect(261, 28, 182, 22)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapDialogRect(c.units, base), c.pixels) << c.units.x() << "," << c.units.y();
  }
  // 460 * 13 / 8 = 747.5 becomes 748: halves round up.
  EXPECT_EQ(MapDialogSize(QSize(499, 460), base), QSize(873, 748));
  EXPECT_EQ(MapDialogPoint(QPoint(-4, -8), base), QPoint(-7, -13));
}

TEST(DialogUnits, BaseUnitsComeFromTheFontsLetters) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const DialogBaseUnits base = BaseUnitsOf(font);
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The tolerance leaves room for rounding the mean letter width to a whole pixel.
  EXPECT_NEAR(base.x, letters / 52.0, 0.6);
  EXPECT_EQ(base.y, metrics.height());
  QFont larger = font;
  larger.setPixelSize(24);
  EXPECT_GT(BaseUnitsOf(larger).x, base.x);
}

}  // namespace
