#pragma once

#include <QLabel>
#include <QString>
#include <cstdint>

class QPaintEvent;
class QPainter;

// The value label of both programs. It paints its text itself: an optional background fill, an
// optional one-pixel frame and a font height of its own; a text with a slash is drawn in two
// colours (the part after the first "/" in orange) when the label has no frame.
//
// The layout flags of the label's template style are read from the QLabel properties:
//   alignment Qt::AlignHCenter  -> centred text, Qt::AlignRight -> right-aligned text,
//   alignment Qt::AlignVCenter  -> vertically centred (single-line) text,
//   a frame (frameShape() != NoFrame, e.g. Panel | Sunken) -> the static edge: the frame is drawn
//   around the client area and the text is inset 4 pixels left and right instead of 2 left and
//   1 top.
// A new label is left-aligned from the top, like a plain static label.
//
// Colours are 0xBBGGRR. The setters repaint only where the description of each says so, which
// keeps the displays of a fast-running test from flickering. Use SetText, not QLabel::setText.
class CStaticEx : public QLabel {
  Q_OBJECT

 public:
  // Colour of the text after the first slash (RGB 247, 147, 30).
  static constexpr uint32_t kSecondTextColor = 0x1E93F7;

  explicit CStaticEx(QWidget* parent = nullptr);
  CStaticEx(const QString& text, QWidget* parent);

  // Stores the colour and repaints, only when it differs from the current one.
  void SetTextColor(uint32_t bgr);
  void SetBkColor(uint32_t bgr);
  // Always repaints.
  void SetTransparent(bool on = true);
  // Stores the frame colour, turns the frame on and always repaints.
  void SetBorder(uint32_t bgr);
  // Keeps every attribute of the current font (the label's own or the inherited dialog font)
  // and changes only its character-cell height (ascent + descent) to `pixels`.
  void SetFontHeight(int pixels);
  // Shows `text` when it differs from the text shown, repainting the label and the parent's
  // area under it (which wipes the old text of a transparent label). An equal text changes and
  // repaints nothing.
  void SetText(const QString& text);

  uint32_t TextColor() const { return text_color_; }
  uint32_t BkColor() const { return background_color_; }
  uint32_t BorderColor() const { return border_color_; }
  bool IsTransparent() const { return transparent_; }
  bool HasBorder() const { return border_; }
  // Number of paint events handled so far: lets callers see whether a change was painted.
  int PaintCount() const { return paint_count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Repaint();
  void PaintText(QPainter& painter, const QRect& client);

  bool transparent_ = false;
  bool border_ = false;
  uint32_t background_color_ = 0xFFFFFF;
  uint32_t text_color_ = 0x000000;
  uint32_t border_color_ = 0x000000;
  int paint_count_ = 0;
};
