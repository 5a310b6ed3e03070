#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QWidget;

// The text is split at every line feed and each line measured on its own: the result is the
// width of the widest line and the height of the tallest one (not the sum of the heights).
QSize MeasureText(const QFont& font, const QString& text);
// The same in the font the widget reports (its own or the one it inherits from its dialog).
QSize MeasureText(const QWidget* widget, const QString& text);
