/*
 * Paints a button from one of three pixmaps, chosen at each repaint from the widget's current
 * state, while its size follows the normal image alone.
 */
#include "controls/image_button.h"

#include <QPaintEvent>
#include <QPainter>

CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent) {
  // Tab reaches the button, but a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
}

void CImageButton::SetImages(const QPixmap& normal, const QPixmap& pressed,
                             const QPixmap& disabled) {
  normal_ = normal;
  pressed_ = pressed;
  disabled_ = disabled;
  // The size hint depends on the normal image, so layouts have to ask again.
  updateGeometry();
  update();
}

void CImageButton::SizeToContent() {
  if (!normal_.isNull()) resize(normal_.deviceIndependentSize().toSize());
}

CImageButton::Face CImageButton::CurrentFace() const {
  // Disabled is tested first and wins over a button still down.
  if (!isEnabled()) return Face::kDisabled;
  if (isDown()) return Face::kPressed;
  return Face::kNormal;
}

const QPixmap& CImageButton::Image(Face face) const {
  switch (face) {
    case Face::kPressed:
      return pressed_.isNull() ? normal_ : pressed_;
    case Face::kDisabled:
      return disabled_.isNull() ? normal_ : disabled_;
    case Face::kNormal:
      break;
  }
  return normal_;
}

QSize CImageButton::sizeHint() const {
  if (normal_.isNull()) return QSize(16, 16);
  return normal_.deviceIndependentSize().toSize();
}

void CImageButton::paintEvent(QPaintEvent* /*event*/) {
  const QPixmap& image = Image(CurrentFace());
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, image);
}
