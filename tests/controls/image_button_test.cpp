/*
 * Checks that an image button shows the face of its state and clicks like a normal button, and
 * that the built-in button images have the expected sizes and colours. The widget tests use plain
 * coloured images, so one pixel in the middle tells which face was drawn. The image tests need no
 * widget and look at sample pixels and at the amount of white.
 */
#include "controls/image_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controls/button_images.h"
#include "pixel_probe.h"

namespace {

QPixmap Solid(QColor color, QSize size = QSize(40, 20)) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return pixmap;
}

// Grabbing renders the widget anew, so the colour follows a state change without waiting for the
// event loop.
QColor Centre(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A child of a window, as in the programs: Windows gives a top-level window a minimum width
    // (about 104 pixels) that would widen the button.
    window_.resize(200, 100);
    button_ = std::make_unique<CImageButton>(&window_);
    button_->setText(QStringLiteral("実行"));
    button_->SetImages(Solid(Qt::green), Solid(Qt::blue), Solid(Qt::gray));
    button_->SizeToContent();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  // The order of these members matters: button_ is destroyed first and leaves its parent. The
  // other way round the window would delete its child, and the unique_ptr would delete it again.
  QWidget window_;
  std::unique_ptr<CImageButton> button_;
};

TEST_F(ImageButtonTest, ShowsTheImageOfItsState) {
  EXPECT_EQ(button_->size(), QSize(40, 20));
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::green));
  button_->setDown(true);
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::blue));
  button_->setDown(false);
  button_->setEnabled(false);
  EXPECT_EQ(button_->CurrentFace(), CImageButton::Face::kDisabled);
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::gray));
}

TEST_F(ImageButtonTest, PressedImageWhileTheMouseIsHeldAndClickOnRelease) {
  QSignalSpy clicked(button_.get(), &QAbstractButton::clicked);
  QTest::mousePress(button_.get(), Qt::LeftButton);
  EXPECT_EQ(button_->CurrentFace(), CImageButton::Face::kPressed);
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::blue));
  QTest::mouseRelease(button_.get(), Qt::LeftButton);
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::green));
  EXPECT_EQ(clicked.count(), 1);

  // A disabled button takes no click, so the count stays at the one from before.
  button_->setEnabled(false);
  QTest::mouseClick(button_.get(), Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ImageButtonTest, ReplacedImagesShowAtOnceAndMissingOnesFallBackToNormal) {
  // Null images stand for missing faces. The button is neither resized nor shown again, so the new
  // colour has to come from SetImages alone.
  button_->SetImages(Solid(Qt::red), QPixmap(), QPixmap());
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::red));
  button_->setEnabled(false);
  EXPECT_EQ(Centre(button_.get()), QColor(Qt::red));
}

double Saturation(const QImage& image, QPoint p) { return image.pixelColor(p).hsvSaturationF(); }

TEST(ButtonBitmap, ImagesHaveTheirSizesAndLooks) {
  struct Case {
    int id;
    QSize size;
    bool grey;  // the disabled faces carry no colour
  };
  const Case cases[] = {
      {154, {202, 68}, false}, {156, {202, 68}, false}, {155, {202, 68}, true},
      {157, {202, 68}, false}, {158, {202, 68}, false}, {159, {202, 68}, false},
      {160, {202, 68}, false}, {163, {202, 68}, false}, {165, {202, 68}, false},
      {164, {202, 68}, true},  {170, {202, 68}, false}, {171, {202, 68}, false},
      {161, {206, 58}, false}, {162, {206, 58}, false}, {172, {206, 58}, true},
  };
  for (const Case& c : cases) {
    const QImage image = ButtonBitmap(c.id).toImage();
    // A wrong size stops the test, because the positions probed below are derived from the
    // expected size.
    ASSERT_EQ(image.size(), c.size) << c.id;
    // Body colour beside the caption, a white caption in the middle, a transparent corner.
    const QPoint body(12, c.size.height() * 3 / 4);
    // Grey has a saturation near 0 whatever its brightness, so this tells a colourless face from a
    // coloured one without naming the colour.
    if (c.grey) {
      EXPECT_LT(Saturation(image, body), 0.08) << c.id;
    } else {
      EXPECT_GT(Saturation(image, body), 0.4) << c.id;
    }
    // Only the middle half of the width is searched, for a 202 pixel face columns 50 to 150, which
    // keeps light pixels at the sides out of the count.
    const InkArea white =
        FindInk(image.copy(c.size.width() / 4, 0, c.size.width() / 2, c.size.height()),
                [](QRgb p) { return qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215; });
    EXPECT_GT(white.count, 30) << c.id;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.id;
  }
  for (int id : {166, 167, 179, 168, 169, 178}) {
    EXPECT_EQ(ButtonBitmap(id).size(), QSize(50, 51)) << id;
  }
  // The glyph is white on the live faces and grey on the disabled ones.
  for (int id : {166, 168, 179, 178}) {
    const QImage image = ButtonBitmap(id).toImage();
    const InkArea white = FindInk(image, [](QRgb p) { return qRed(p) > 240 && qBlue(p) > 240; });
    const bool disabled = id == 178 || id == 179;
    // This works in both directions: live faces must have some white pixels, disabled ones none at
    // all.
    EXPECT_EQ(white.count == 0, disabled) << id;
  }
  // Ids without an image give a null pixmap.
  EXPECT_TRUE(ButtonBitmap(153).isNull());
  EXPECT_TRUE(ButtonBitmap(0).isNull());
}

TEST(ButtonBitmap, PressedFaceDiffersFromNormal) {
  for (auto [normal, pressed] : {std::pair{154, 156}, std::pair{163, 165}, std::pair{161, 162},
                                 std::pair{166, 167}, std::pair{168, 169}}) {
    // One differing pixel is enough here; how the faces look is not judged.
    EXPECT_NE(ButtonBitmap(normal).toImage(), ButtonBitmap(pressed).toImage()) << normal;
  }
}

}  // namespace
