#pragma once

#include <QIcon>
#include <functional>

class QPainter;

// A program icon drawn rather than shipped: `draw` paints one square of `side` pixels, antialiased
// on a transparent ground, for each of the sizes the desktop asks for (16, 32, 48, and 256 for
// the packages' icon files).
QIcon DrawIcon(const std::function<void(QPainter& p, int side)>& draw);
