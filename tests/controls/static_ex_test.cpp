/*
 * Puts a CStaticEx label in a parent of known colour and font and judges it by its pixels: the
 * colour at a point, or where the ink lies. The drawing tests set up the label and then grab an
 * image, without calling show() on the dialog. The repaint tests need a shown and settled window
 * first, because they compare PaintCount() before and after PumpPaint(). Colours go to the label
 * as numbers with blue in the high byte and red in the low one, while the images are compared as
 * ordinary RGB.
 */
#include "controls/static_ex.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "controls/bgr_color.h"
#include "controls/paint_pacer.h"
#include "pixel_probe.h"

namespace {

// Unlike the label's white default fill and the frame colours used below, so a pixel of exactly
// this colour means the label painted nothing there.
const QColor kParentColor(55, 58, 58);

// A dialog-like parent with a known background and font, holding one label.
class StaticExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = std::make_unique<QWidget>();
    dialog_->resize(320, 160);
    dialog_->setAutoFillBackground(true);
    QPalette palette = dialog_->palette();
    palette.setColor(QPalette::Window, kParentColor);
    dialog_->setPalette(palette);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size rather than a point size keeps the text measurements independent of the
    // screen's resolution.
    font.setPixelSize(20);
    dialog_->setFont(font);
    label_ = new CStaticEx(dialog_.get());
    label_->setGeometry(10, 10, 200, 40);
  }

  // A failed ASSERT in this helper returns only from the helper: the failure is recorded, but the
  // calling SetUp() goes on. The pump lets the first paints through before a test starts counting.
  void ShowAndSettle() {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    PumpPaint();
  }

  QImage Label() { return GrabInParent(label_); }

  std::unique_ptr<QWidget> dialog_;
  // Owned by dialog_ as its Qt child and deleted with it, so this pointer must not be deleted or
  // used after the dialog is gone.
  CStaticEx* label_ = nullptr;
};

// White and grey give a difference near 0, the label's orange 247 - 30 = 217. An edge pixel half
// blended with white is about (251, 201, 142) and still counts with 109.
bool IsOrange(QRgb p) { return qRed(p) - qBlue(p) > 60; }
// Black text antialiased on white stays grey.
bool IsDarkGrey(QRgb p) {
  // The limit of 160 leaves out the white fill and the faintest glyph edges. kParentColor would
  // pass as well, so this test has meaning only on a label that paints its fill.
  return qRed(p) < 160 && std::abs(qRed(p) - qBlue(p)) < 20 && std::abs(qRed(p) - qGreen(p)) < 20;
}

TEST_F(StaticExTest, FillsTheBackgroundAndDrawsAOnePixelFrameOnTheOuterEdge) {
  label_->SetBkColor(0x30A0F0);  // RGB 240, 160, 48
  label_->SetBorder(0x800000);   // RGB 0, 0, 128
  const QImage image = Label();
  const QColor fill(240, 160, 48);
  const QColor frame(0, 0, 128);
  const int w = image.width();
  const int h = image.height();
  // The four corners and the middle of each side, with no tolerance: a frame drawn one pixel too
  // far in or out would miss at least one of them.
  for (QPoint p :
       {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0),
        QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
    EXPECT_TRUE(NearColor(image.pixel(p), frame, 0)) << p.x() << "," << p.y();
  }
  // (1, 1) and (w - 2, h - 2) touch the frame from the inside, so the fill colour there proves
  // that the frame is one pixel thick.
  for (QPoint p : {QPoint(1, 1), QPoint(w - 2, h - 2), QPoint(w / 2, h / 2)}) {
    EXPECT_TRUE(NearColor(image.pixel(p), fill, 0)) << p.x() << "," << p.y();
  }
}

TEST_F(StaticExTest, DefaultsAreWhiteFillBlackTextNoFrame) {
  EXPECT_EQ(label_->BkColor(), 0xFFFFFFu);
  EXPECT_EQ(label_->TextColor(), 0x000000u);
  EXPECT_FALSE(label_->HasBorder());
  EXPECT_FALSE(label_->IsTransparent());
  const QImage image = Label();
  // A frame would cover this corner, so white here shows the default fill and the missing frame at
  // once.
  EXPECT_TRUE(NearColor(image.pixel(0, 0), Qt::white, 0));
}

TEST_F(StaticExTest, TransparentLabelShowsTheParentButKeepsItsFrame) {
  // An explicit fill comes first, so the parent's colour in the image shows that SetTransparent()
  // overrides it.
  label_->SetBkColor(0xFFFFFF);
  label_->SetTransparent();
  const QImage plain = Label();
  EXPECT_TRUE(NearColor(plain.pixel(plain.width() / 2, plain.height() / 2), kParentColor, 0));
  EXPECT_TRUE(NearColor(plain.pixel(0, 0), kParentColor, 0));

  label_->SetBorder(0x0000FF);
  const QImage framed = Label();
  EXPECT_TRUE(NearColor(framed.pixel(0, 0), Qt::red, 0));
  EXPECT_TRUE(NearColor(framed.pixel(framed.width() / 2, framed.height() / 2), kParentColor, 0));
}

TEST_F(StaticExTest, DisabledLabelDrawsNoFillNoFrameButItsTextInTheSameColour) {
  // Fill, frame and text each get a colour that differs from the parent, so whatever is still
  // painted after disabling can be told apart.
  label_->SetBkColor(0xFFFFFF);
  label_->SetBorder(0x000000);
  label_->SetTextColor(0x0000FF);
  label_->SetText(QStringLiteral("888"));
  label_->setEnabled(false);
  const QImage image = Label();
  EXPECT_TRUE(NearColor(image.pixel(0, 0), kParentColor, 0));
  EXPECT_TRUE(NearColor(image.pixel(image.width() - 1, image.height() / 2), kParentColor, 0));
  // Searching for red itself, not just for ink, rules out the greyed text that disabled widgets
  // usually draw. The tolerance of 30 admits slightly blended stroke pixels.
  const InkArea red = FindInk(image, [](QRgb p) { return NearColor(p, Qt::red, 30); });
  EXPECT_GT(red.count, 10);
}

TEST_F(StaticExTest, PartAfterTheFirstSlashIsOrangeAndThePairIsCentred) {
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label_->SetText(QStringLiteral("3/4"));
  const QImage image = Label();
  const InkArea orange = FindInk(image, IsOrange);
  const InkArea dark = FindInk(image, IsDarkGrey);
  ASSERT_GT(orange.count, 10);
  ASSERT_GT(dark.count, 10);
  // "3/" in the text colour, then "4" in orange to its right, nothing orange further left.
  EXPECT_LT(dark.box.right(), orange.box.left());
  // The two parts are measured as one box. Centring each part separately would overlap them and
  // fail the order check above; the 4 pixels allow for the empty margins inside the glyphs.
  const QRect pair = dark.box.united(orange.box);
  EXPECT_NEAR(pair.center().x(), image.width() / 2, 4);
  EXPECT_NEAR(pair.center().y(), image.height() / 2, 4);
  // The orange is the fixed second colour.
  EXPECT_GT(FindInk(image, [](QRgb p) { return NearColor(p, QColor(247, 147, 30), 12); }).count, 0);
}

TEST_F(StaticExTest, OnlyTheFirstSlashSplitsTheText) {
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label_->SetText(QStringLiteral("1/2/3"));
  const QImage image = Label();
  const InkArea orange = FindInk(image, IsOrange);
  const InkArea dark = FindInk(image, IsDarkGrey);
  ASSERT_GT(orange.count, 10);
  // The second slash and the 3 are orange: no text-coloured ink right of the orange part.
  EXPECT_LT(dark.box.right(), orange.box.left());
  // Split at the first slash, "1/" is dark and the longer "2/3" orange. A split at the last slash
  // would give "1/2/" and "3", and the widths would compare the other way round.
  EXPECT_GT(orange.box.width(), dark.box.width());
}

TEST_F(StaticExTest, WithAFrameASlashTextIsOneColourAlignedByTheStyle) {
  // The frame is what turns the two-colour drawing off. Being black like the text, it has to be
  // cropped away before the ink is measured.
  label_->SetBorder(0x000000);
  label_->SetText(QStringLiteral("3/4"));
  const QImage image = Label();
  EXPECT_EQ(FindInk(image, IsOrange).count, 0);
  // Left-aligned with the 2-pixel inset, not centred as a pair.
  const InkArea ink = FindInkOn(image.copy(1, 1, image.width() - 2, image.height() - 2), Qt::white);
  ASSERT_GT(ink.count, 0);
  // Adding 1 undoes the one-pixel crop. In label coordinates the ink must then start at 2 to 6:
  // the inset of 2 plus up to 4 pixels of glyph margin.
  EXPECT_LE(ink.box.left() + 1, 6);
  EXPECT_GE(ink.box.left() + 1, 2);
}

struct AlignCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* name;
  Qt::Alignment alignment;
  // True gives the label a one-pixel sunken panel through QFrame, which changes the text's insets;
  // SetBorder() is not involved.
  bool static_edge;
  // Expected ink position: -1 left/top, 0 centred, +1 right/bottom.
  int horizontal;
  // The test knows only centred and top here: a value other than 0 is checked as top.
  int vertical;
};

// StaticExTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StaticExAlignTest : public StaticExTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(StaticExAlignTest, TextWithoutSlashFollowsTheStyleWithItsInset) {
  const AlignCase& c = GetParam();
  label_->setAlignment(c.alignment);
  if (c.static_edge) {
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_->setLineWidth(1);
  }
  label_->SetText(QStringLiteral("88"));
  const QImage image = Label();
  // Inside the static edge, where the label's client area is.
  const int edge = c.static_edge ? 1 : 0;
  // The panel takes one pixel on each side, so the label of 200 by 40 leaves 198 by 38, and the
  // positions below count from that inner corner.
  const QRect client = image.rect().adjusted(edge, edge, -edge, -edge);
  const InkArea ink = FindInkOn(image.copy(client), Qt::white);
  ASSERT_GT(ink.count, 0);
  const int w = client.width();
  const int h = client.height();
  if (c.horizontal < 0) {
    const int inset = c.static_edge ? 4 : 2;
    EXPECT_GE(ink.box.left(), inset);
    EXPECT_LE(ink.box.left(), inset + 4);
  } else if (c.horizontal == 0) {
    // Without the edge only the left side is inset by 2, which moves the centre to (200 + 2) / 2 =
    // 101. With the edge the inset of 4 applies on both sides and cancels out: 198 / 2 = 99.
    const int centre = c.static_edge ? w / 2 : (w + 2) / 2;
    EXPECT_NEAR(ink.box.center().x(), centre, 3);
  } else {
    // The limit is one past the last column text may use. Without the edge it is 200, so the ink
    // must end at 194 to 199; with the edge it is 194, giving 188 to 193.
    const int limit = c.static_edge ? w - 4 : w;
    EXPECT_LE(ink.box.right(), limit - 1);
    EXPECT_GE(ink.box.right(), limit - 6);
  }
  if (c.vertical == 0) {
    EXPECT_NEAR(ink.box.center().y(), h / 2, 3);
  } else {
    // For a height of 40 the ink's centre must lie above 16, clearly apart from the centred case,
    // which accepts 17 to 23.
    EXPECT_LT(ink.box.center().y(), h / 2 - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StaticExAlignTest,
    ::testing::Values(AlignCase{"LeftTop", Qt::AlignLeft | Qt::AlignTop, false, -1, -1},
                      AlignCase{"CentreTop", Qt::AlignHCenter | Qt::AlignTop, false, 0, -1},
                      AlignCase{"RightTop", Qt::AlignRight | Qt::AlignTop, false, 1, -1},
                      AlignCase{"LeftMiddle", Qt::AlignLeft | Qt::AlignVCenter, false, -1, 0},
                      AlignCase{"CentreMiddle", Qt::AlignCenter, false, 0, 0},
                      AlignCase{"EdgeLeft", Qt::AlignLeft | Qt::AlignVCenter, true, -1, 0},
                      AlignCase{"EdgeRight", Qt::AlignRight | Qt::AlignVCenter, true, 1, 0}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST_F(StaticExTest, TooWideTextWrapsAtWordsAndStartsAtTheTop) {
  // Too narrow for the phrase on one line, yet high enough that vertically centred lines would
  // start visibly lower than the top.
  label_->setGeometry(10, 10, 90, 120);
  label_->setAlignment(Qt::AlignCenter);
  label_->SetText(QStringLiteral("wrap these words"));
  const QImage image = Label();
  const InkArea ink = FindInkOn(image, Qt::white);
  const int line = QFontMetrics(label_->font()).height();
  ASSERT_GT(ink.count, 0);
  // The ink of a single line stays within about one line height, so one and a half can only be
  // reached by wrapping.
  EXPECT_GT(ink.box.height(), line * 3 / 2);  // more than one line
  EXPECT_LT(ink.box.top(), line / 2 + 1);     // not centred vertically
  EXPECT_LE(ink.box.right(), image.width() - 1);
}

TEST_F(StaticExTest, TwoLinesThatFitAreDrawnAsTwoLinesFromTheTop) {
  // Both lines fit easily, so it is the line break in the text, not a lack of room, that makes the
  // drawing start at the top despite AlignCenter.
  label_->setGeometry(10, 10, 200, 120);
  label_->setAlignment(Qt::AlignCenter);
  label_->SetText(QStringLiteral("12\n34"));
  const QImage image = Label();
  const InkArea ink = FindInkOn(image, Qt::white);
  const int line = QFontMetrics(label_->font()).height();
  ASSERT_GT(ink.count, 0);
  EXPECT_GT(ink.box.height(), line);
  EXPECT_LT(ink.box.top(), line / 2 + 1);
  // Each line is centred on its own and the pair of lines is narrow.
  EXPECT_NEAR(ink.box.center().x(), (image.width() + 2) / 2, 3);
}

TEST_F(StaticExTest, SetFontHeightKeepsTheFaceAndSetsTheCellHeight) {
  QFont dialog_font(QStringLiteral("DejaVu Sans"));
  dialog_font.setPixelSize(12);
  dialog_font.setBold(true);
  dialog_font.setItalic(true);
  dialog_->setFont(dialog_font);

  // The first height enlarges the inherited 12-pixel font and the second shrinks the font the
  // label has by then, so bold, italic and family must survive repeated calls.
  for (int height : {32, 20}) {
    label_->SetFontHeight(height);
    const QFont font = label_->font();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    // The cell is ascent plus descent, which differs from the pixel size, so it is measured. It
    // may fall up to 2 pixels short of the request but never exceed it.
    const int cell = QFontMetrics(font).height();
    EXPECT_LE(cell, height);
    EXPECT_GE(cell, height - 2);
  }
  // The label's own font: the dialog keeps its own.
  EXPECT_EQ(dialog_->font().pixelSize(), 12);
}

class StaticExRepaintTest : public StaticExTest {
 protected:
  // The order matters: the window must be exposed before paints can be counted, and the last pump
  // uses up the repaint for "12", so each test starts with nothing pending.
  void SetUp() override {
    StaticExTest::SetUp();
    ShowAndSettle();
    label_->SetText(QStringLiteral("12"));
    PumpPaint();
  }
  // Paints caused by `change`, after the pending repaints were let through.
  template <typename Change>
  int PaintsFrom(Change change) {
    const int before = label_->PaintCount();
    change();
    PumpPaint();
    return label_->PaintCount() - before;
  }
};

TEST_F(StaticExRepaintTest, RepaintsWaitForThePaintPump) {
  const int before = label_->PaintCount();
  label_->SetText(QStringLiteral("34"));
  // Nothing has been pumped since the setter ran, so an equal count means SetText() only requested
  // the paint.
  EXPECT_EQ(label_->PaintCount(), before);
  PumpPaint();
  EXPECT_GT(label_->PaintCount(), before);
}

TEST_F(StaticExRepaintTest, UnchangedValuesRepaintNothing) {
  EXPECT_EQ(PaintsFrom([&] { label_->SetText(QStringLiteral("12")); }), 0);
  EXPECT_EQ(PaintsFrom([&] { label_->SetTextColor(label_->TextColor()); }), 0);
  EXPECT_EQ(PaintsFrom([&] { label_->SetBkColor(label_->BkColor()); }), 0);
  EXPECT_EQ(label_->text(), QStringLiteral("12"));
}

TEST_F(StaticExRepaintTest, ChangedValuesRepaint) {
  EXPECT_GT(PaintsFrom([&] { label_->SetText(QStringLiteral("13")); }), 0);
  EXPECT_EQ(label_->text(), QStringLiteral("13"));
  EXPECT_GT(PaintsFrom([&] { label_->SetTextColor(0x0000FF); }), 0);
  EXPECT_EQ(label_->TextColor(), 0x0000FFu);
  EXPECT_GT(PaintsFrom([&] { label_->SetBkColor(0x7E7E7E); }), 0);
  EXPECT_EQ(label_->BkColor(), 0x7E7E7Eu);
}

TEST_F(StaticExRepaintTest, TransparencyAndFrameAlwaysRepaint) {
  // Both states are set and painted first. The calls measured below then change nothing, and must
  // repaint all the same.
  label_->SetTransparent();
  label_->SetBorder(0x000000);
  PumpPaint();
  EXPECT_GT(PaintsFrom([&] { label_->SetTransparent(); }), 0);
  EXPECT_GT(PaintsFrom([&] { label_->SetBorder(0x000000); }), 0);
}

TEST_F(StaticExRepaintTest, NewTextOfATransparentLabelWipesTheOldOne) {
  // A transparent label paints no background of its own, so old digits vanish only if the parent's
  // background is redrawn beneath it.
  label_->SetTransparent();
  label_->SetTextColor(0xFFFFFF);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->SetText(QStringLiteral("8888888"));
  PumpPaint();
  label_->SetText(QStringLiteral("1"));
  PumpPaint();
  // What the window really shows, from its backing store, not a fresh rendering.
  const QImage shown = dialog_->screen()
                           ->grabWindow(dialog_->winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32)
                           .copy(label_->geometry());
  const InkArea ink = FindInkOn(shown, kParentColor);
  ASSERT_GT(ink.count, 0);
  const int one_digit = QFontMetrics(label_->font()).horizontalAdvance(QLatin1Char('8'));
  // The inset, one digit and 2 pixels of slack. With a digit 13 pixels wide the limit is 17, while
  // leftovers of the seven old digits would reach to about 93.
  EXPECT_LT(ink.box.right(), 2 + one_digit + 2);
}

// In 0x1E93F7 the bytes are blue 0x1E = 30, green 0x93 = 147 and red 0xF7 = 247. The way back puts
// 58, 58, 55 together as 0x3A3A37.
TEST(BgrColor, ConvertsBlueHighRedLow) {
  EXPECT_EQ(BgrToQColor(0x1E93F7), QColor(247, 147, 30));
  EXPECT_EQ(BgrToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(QColorToBgr(QColor(55, 58, 58)), 0x3A3A37u);
}

}  // namespace
