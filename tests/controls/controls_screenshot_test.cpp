// Renders a sample of every control, in its variants and states, to a PNG under the build
// folder, for a person to look at, and checks that the picture shows each sample as set: a
// label's fill, frame and text in their colours, a button's face for its state.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <iterator>
#include <memory>
#include <vector>

#include "controls/button_images.h"
#include "controls/edit_ex.h"
#include "controls/image_button.h"
#include "controls/static_ex.h"
#include "pixel_probe.h"

namespace {

// A colour of the controls' interface (0xBBGGRR).
QColor ColorOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The share of the opaque pixels of `face` that `picture` shows at `at` in their colour.
double FaceMatch(const QImage& picture, QPoint at, const QImage& face) {
  // Pixels that are not fully opaque are skipped, since the window's background shows through
  // them. The face's pixels are looked up in the picture one to one from `at`, so the picture must
  // have one pixel per widget coordinate.
  int opaque = 0, same = 0;
  for (int y = 0; y < face.height(); ++y) {
    for (int x = 0; x < face.width(); ++x) {
      const QRgb p = face.pixel(x, y);
      if (qAlpha(p) < 255) continue;
      ++opaque;
      same += NearColor(picture.pixel(at + QPoint(x, y)), QColor(p), 2);
    }
  }
  // A null or fully transparent face counts as no match, which fails the caller's threshold
  // instead of dividing by zero.
  return opaque == 0 ? 0 : double(same) / opaque;
}

// Colours are 0xBBGGRR. Background and border are signed so that -1 can mean "none" while 0x000000
// stays a real black.
struct LabelSample {
  QRect rect;
  QString text;
  Qt::Alignment alignment;
  int font_height;
  uint32_t text_color;
  int background;  // -1: transparent
  int border;      // -1: none
  bool enabled = true;
  bool static_edge = false;
};

// The three numbers are image ids for ButtonBitmap. Where a row repeats the normal id as the
// disabled one, no separate disabled face is tried.
struct ButtonSample {
  QPoint at;
  int normal, pressed, disabled;
  enum class State { kNormal, kDown, kDisabled } state;
};

TEST(ControlsScreenshot, WritesASampleOfEveryControl) {
  QWidget window;
  window.resize(1000, 700);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  // This dark colour lies behind the transparent labels. It must stay far from their text colours:
  // the darkest of these, 0xCACACA, is 202 per channel against at most 58 here, a gap of 144 where
  // the ink search accepts 90.
  palette.setColor(QPalette::Window, QColor(55, 58, 58));
  window.setPalette(palette);
  QFont dialog_font;
  // The second family is the fallback where the first is not installed. The size is in pixels, so
  // the screen's resolution does not change it.
  dialog_font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP")});
  dialog_font.setPixelSize(12);
  window.setFont(dialog_font);

  const Qt::Alignment centred = Qt::AlignCenter;
  const Qt::Alignment left_middle = Qt::AlignLeft | Qt::AlignVCenter;
  // The rectangles are window coordinates and must not overlap each other, the edit field or the
  // buttons, because each sample is probed at its own place in one common picture.
  const LabelSample labels[] = {
      // Current-value cells: neutral, then the result colours.
      {{10, 20, 149, 45}, "12.345", centred, 32, 0xFFFFFF, 0x7E7E7E, 0x000000},
      {{170, 20, 149, 45}, "8.021", centred, 32, 0xFFFFFF, 0x40D340, 0x000000},
      {{330, 20, 149, 45}, "NG", centred, 32, 0xFFFFFF, 0x0000FF, 0x000000},
      {{490, 20, 149, 45}, "NG(SIZE)", centred, 32, 0xFFFFFF, 0x0066FF, 0x000000},
      {{650, 20, 149, 45}, "NG(VERIFY)", centred, 32, 0xFFFFFF, 0xFF00FF, 0x000000},
      {{810, 20, 58, 45}, "-42", centred, 32, 0xFFFFFF, 0x7E7E7E, 0x000000},
      // Pass counts: two colours without a frame, one colour with it; the ratio beside.
      {{10, 85, 208, 37}, "3/4", centred, 32, 0xFFFFFF, -1, -1},
      {{230, 85, 208, 37}, "1234/5678", centred, 32, 0xFFFFFF, -1, -1},
      {{450, 85, 208, 37}, "3/4", centred, 32, 0xFFFFFF, -1, 0xCACACA},
      {{670, 85, 109, 37}, "75％", centred, 32, 0xFFFFFF, -1, -1},
      {{790, 85, 198, 32}, "00:00:00.000", centred, 32, 0xFFFFFF, -1, -1},
      // Result labels of the setting pages; wrapping, two lines, disabled.
      {{10, 140, 150, 30}, "OK", centred, 16, 0x000000, 0xFFFFFF, 0x000000},
      {{170, 140, 200, 70},
       "長いテキストは枠より広いと単語の境界で折り返す",
       centred,
       18,
       0x000000,
       0xFFFFFF,
       0x000000},
      {{380, 140, 150, 70}, "1行目\n2行目", centred, 20, 0x000000, 0xFFFFFF, -1},
      {{540, 140, 150, 45}, "disabled", centred, 24, 0xFFFFFF, 0x7E7E7E, 0x000000, false},
      {{700, 140, 140, 45}, "edge 1.02", left_middle, 20, 0x000000, 0xFFFFFF, -1, true, true},
      {{850, 140, 140, 45}, "right", Qt::AlignRight | Qt::AlignVCenter, 20, 0x000000, 0xFFFFFF, -1},
      // Header texts, device ID, UID, RX input.
      {{10, 225, 200, 24}, "Version 1.0.2.7", left_middle, 24, 0xCACACA, -1, -1},
      {{220, 225, 140, 26}, "永久モード", left_middle, 24, 0xCACACA, -1, -1},
      {{370, 220, 64, 34}, "255", centred, 26, 0xFFFFFF, 0x3A3A37, -1},
      {{440, 220, 247, 32}, "E0040150A1B2C3D4", centred, 26, 0xFFFFFF, 0x3A3A37, -1},
      {{700, 215, 100, 40}, "RX1(sw)", centred, 24, 0xFFFFFF, -1, -1},
  };
  for (const LabelSample& s : labels) {
    // The window owns the label and deletes it at the end of the test. No pointer is kept, as the
    // labels are judged from the picture alone.
    auto* label = new CStaticEx(&window);
    label->setGeometry(s.rect);
    label->setAlignment(s.alignment);
    if (s.static_edge) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->SetFontHeight(s.font_height);
    label->SetTextColor(s.text_color);
    // The sign is tested before the cast: -1 as uint32_t would turn into 0xFFFFFFFF and be passed
    // on as a colour.
    if (s.background < 0) {
      label->SetTransparent();
    } else {
      label->SetBkColor(static_cast<uint32_t>(s.background));
    }
    if (s.border >= 0) label->SetBorder(static_cast<uint32_t>(s.border));
    label->SetText(s.text);
    label->setEnabled(s.enabled);
  }

  // The edit field is there for the person looking at the picture; no check below probes it.
  auto* edit = new CEditEx(&window);
  edit->setGeometry(810, 215, 180, 40);
  edit->setText(QStringLiteral("100000"));

  const ButtonSample buttons[] = {
      {{10, 270}, 154, 156, 155, ButtonSample::State::kNormal},
      {{220, 270}, 154, 156, 155, ButtonSample::State::kDown},
      {{430, 270}, 154, 156, 155, ButtonSample::State::kDisabled},
      {{640, 270}, 157, 158, 157, ButtonSample::State::kNormal},
      {{10, 350}, 163, 165, 164, ButtonSample::State::kNormal},
      {{220, 350}, 163, 165, 164, ButtonSample::State::kDown},
      {{430, 350}, 163, 165, 164, ButtonSample::State::kDisabled},
      {{640, 350}, 157, 158, 157, ButtonSample::State::kDown},
      {{10, 430}, 159, 160, 159, ButtonSample::State::kNormal},
      {{220, 430}, 159, 160, 159, ButtonSample::State::kDown},
      {{430, 430}, 170, 171, 170, ButtonSample::State::kNormal},
      {{640, 430}, 170, 171, 170, ButtonSample::State::kDown},
      {{10, 510}, 161, 162, 172, ButtonSample::State::kNormal},
      {{224, 510}, 161, 162, 172, ButtonSample::State::kDown},
      {{438, 510}, 161, 162, 172, ButtonSample::State::kDisabled},
      {{660, 510}, 166, 167, 179, ButtonSample::State::kNormal},
      {{716, 510}, 166, 167, 179, ButtonSample::State::kDown},
      {{772, 510}, 166, 167, 179, ButtonSample::State::kDisabled},
      {{660, 570}, 168, 169, 178, ButtonSample::State::kNormal},
      {{716, 570}, 168, 169, 178, ButtonSample::State::kDown},
      {{772, 570}, 168, 169, 178, ButtonSample::State::kDisabled},
  };
  // Kept in the order of `buttons`, so that index i names the same sample in both when the sizes
  // are compared. The window owns the widgets.
  std::vector<CImageButton*> buttonWidgets;
  for (const ButtonSample& s : buttons) {
    auto* button = new CImageButton(&window);
    buttonWidgets.push_back(button);
    button->SetImages(ButtonBitmap(s.normal), ButtonBitmap(s.pressed), ButtonBitmap(s.disabled));
    // The size comes from the images, so they have to be set first.
    button->SizeToContent();
    button->move(s.at);
    // setDown shows the pressed state without a mouse and without a click signal, which lets
    // several buttons be down in one picture.
    button->setDown(s.state == ButtonSample::State::kDown);
    button->setEnabled(s.state != ButtonSample::State::kDisabled);
  }

  window.show();
  // A window that never appears ends the test here, before anything is grabbed or written.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage shot = window.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The build has to define this macro as a string literal, since QStringLiteral accepts nothing
  // else. mkpath also succeeds when the folder is already there.
  const QString folder = QStringLiteral(CORVANE_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  // The picture is saved before it is probed, so it can be looked at even when a check below
  // fails. A failed save is reported but does not stop the probing.
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/controls.png")));

  const QImage picture = shot.convertToFormat(QImage::Format_RGB32);
  for (const LabelSample& s : labels) {
    SCOPED_TRACE(s.text.toStdString());
    const QRect& r = s.rect;
    // A disabled label shows its text alone, without fill and frame.
    if (s.border >= 0 && s.enabled) {
      // QRect's bottomRight is the last pixel inside the rectangle, not one past it: for {10, 20,
      // 149, 45} the probes are (10, 20) and (158, 64), both on the frame.
      EXPECT_TRUE(NearColor(picture.pixel(r.topLeft()), ColorOf(s.border)));
      EXPECT_TRUE(NearColor(picture.pixel(r.bottomRight()), ColorOf(s.border)));
    }
    if (s.background >= 0 && s.enabled && !s.static_edge) {
      // Two pixels in from the corner is past the frame and still clear of the text. The first
      // sample is probed at (12, 22).
      EXPECT_TRUE(NearColor(picture.pixel(r.left() + 2, r.top() + 2), ColorOf(s.background)));
    }
    // Windows' font smoothing draws thin strokes lighter than FreeType does: the ink is looked
    // for with room for that, still far from every fill of the samples.
    const InkArea text = FindInk(picture.copy(r.adjusted(2, 2, -2, -2)),
                                 [&](QRgb p) { return NearColor(p, ColorOf(s.text_color), 90); });
    // The search area is two pixels smaller on each side to leave the frame out. Otherwise the
    // black frame around "OK" would count as its black text, and the check would pass on an empty
    // label.
    EXPECT_GT(text.count, 4);
  }
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const ButtonSample& s = buttons[i];
    SCOPED_TRACE(i);
    // The same choice of state as when the buttons were set up, now giving the id of the face that
    // should be visible.
    const int face = s.state == ButtonSample::State::kDown       ? s.pressed
                     : s.state == ButtonSample::State::kDisabled ? s.disabled
                                                                 : s.normal;
    const QImage image = ButtonBitmap(face).toImage();
    // The button must be exactly as large as its image, or the pixel by pixel comparison would
    // miss part of the face.
    EXPECT_EQ(buttonWidgets[i]->geometry().size(), image.size());
    const double match = FaceMatch(picture, s.at, image);
    EXPECT_GT(match, 0.95) << "face " << face;
    // Faces of one button can share most of their pixels, so 95 percent alone might also accept
    // the normal face. The expected face must therefore match better than the normal one; a face
    // with the normal id could not beat itself and is left out.
    if (face != s.normal) {
      EXPECT_GT(match, FaceMatch(picture, s.at, ButtonBitmap(s.normal).toImage()))
          << "face " << face << " looks like the normal one";
    }
  }
}

}  // namespace
