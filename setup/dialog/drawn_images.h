#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The setting program's artwork, drawn at start-up: the picture at the top centre of the main
// dialog (bitmap 138) and the window icon (icon 128).
QPixmap DrawTitlePicture(QSize size);
QIcon DrawProgramIcon();
