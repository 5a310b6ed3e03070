#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QPaintEvent;

// A push button drawn entirely by three images: the pressed image while it is held down, the
// disabled image while it is disabled, the normal image otherwise. Its caption is kept for
// accessibility and shortcuts but never drawn.
class CImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Face { kNormal, kPressed, kDisabled };

  explicit CImageButton(QWidget* parent = nullptr);

  // Replaces the three images and repaints. A missing disabled (or pressed) image falls back to
  // the normal one.
  void SetImages(const QPixmap& normal, const QPixmap& pressed, const QPixmap& disabled);
  // Resizes the button to its normal image.
  void SizeToContent();

  // The face that the button shows in its present state.
  Face CurrentFace() const;
  const QPixmap& Image(Face face) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap normal_;
  QPixmap pressed_;
  QPixmap disabled_;
};
