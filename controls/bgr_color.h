#pragma once

#include <QColor>
#include <cstdint>

// Colours reach the controls as 24-bit values 0xBBGGRR: blue in the high byte, red in the low
// byte, the layout the engines and the settings use.
inline QColor BgrToQColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

inline uint32_t QColorToBgr(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}
