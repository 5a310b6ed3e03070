#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <vector>

// The main window's colours, which the chart window shares.
namespace main_colors {
inline const QColor kHeader(11, 12, 12);
inline const QColor kBody(55, 58, 58);
inline const QColor kOrange(247, 147, 30);
inline const QColor kLightGrey(204, 204, 204);
inline const QColor kGreen(163, 226, 64);
inline const QColor kFrameGrey(183, 184, 184);
inline const QColor kCountFill(31, 33, 33);
inline const QColor kDarkFrame(24, 25, 25);
inline const QColor kRule(150, 152, 152);
}  // namespace main_colors

// The main window's background (953 x 693): the header bar with the title, the body, the
// test-count frame, the device-ID and UID frames, and the three result panels with their
// gradient, shadow, titles, column headings, row labels and rules. `face` is the window's font;
// only its family is used.
// The captions are drawn in the installed language; `drawn`, when given, receives each caption
// with its rectangle and font (a caption must fit its rectangle in every language).
struct DrawnCaption {
  QRect rect;
  QString text;
  QFont font;
};
QPixmap DrawMainBackground(const QFont& face, std::vector<DrawnCaption>* drawn = nullptr);

// The program's icon: drawn, in the sizes the window and the task bar ask for.
QIcon DrawAppIcon();
