#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// The button artwork is drawn at start-up rather than shipped as bitmaps. Large buttons are
// rounded, with a glossy top half, a thin light edge and a white caption; small ones are square
// icons. Outside the rounded shape the images are transparent, so they sit on any background.

enum class ButtonFace { kNormal, kPressed, kDisabled };
enum class ButtonGlyph { kGear, kCross, kChart };

// A large caption button in `base` colour (the disabled face ignores it and is grey).
QPixmap DrawCaptionButton(QSize size, const QString& caption, const QColor& base, ButtonFace face);
// A small square icon button: a white glyph on a dark square, a grey glyph when disabled.
QPixmap DrawIconButton(QSize size, ButtonGlyph glyph, ButtonFace face);

// The monitoring window's button images by bitmap number: 154-160, 161-172 (the "保存" set),
// 163-165, 166/167/179 (gear), 168/169/178 (cross), 170/171, and 300/301/302 (chart, ours). A
// null pixmap for any other number.
// Images are drawn on first use and cached; call from the GUI thread only.
QPixmap ButtonBitmap(int bitmap_id);
