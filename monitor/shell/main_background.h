#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

// The main window's background (953 x 693): the header bar with the title, the body, the
// test-count frame, the device-ID and UID frames, and the three result panels with their
// gradient, shadow, titles, column headings, row labels and rules. `face` is the window's font;
// only its family is used.
QPixmap DrawMainBackground(const QFont& face);

// The program's icon: drawn, in the sizes the window and the task bar ask for.
QIcon DrawAppIcon();
