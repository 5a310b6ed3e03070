#pragma once

// Checks of a window built in another language than the layouts' Japanese: no Japanese text
// left, and no caption wider than the control the layout gives it.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QWidget>
#include <ostream>
#include <string>
#include <vector>

#include "base/string_table.h"

// Texts in the failure messages as they read.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

// Installs a program's texts for one test and the Japanese ones again afterwards.
class TextLanguageScope {
 public:
  TextLanguageScope(void (*install)(TextLanguage), TextLanguage language) : install_(install) {
    install_(language);
  }
  ~TextLanguageScope() { install_(TextLanguage::kJapanese); }
  TextLanguageScope(const TextLanguageScope&) = delete;
  TextLanguageScope& operator=(const TextLanguageScope&) = delete;

 private:
  void (*install_)(TextLanguage);
};

inline bool HasJapanese(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Kana, the CJK ideographs and the full-width forms.
    if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
        (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F)) {
      return true;
    }
  }
  return false;
}

// Every text of `root` and its children that a user reads, each named by its kind.
inline std::vector<QString> ReadableTexts(QWidget* root) {
  std::vector<QString> out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (!w->windowTitle().isEmpty() && w->isWindow()) out.push_back(w->windowTitle());
    if (!w->toolTip().isEmpty()) out.push_back(w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) out.push_back(g->title());
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < t->count(); ++i) out.push_back(t->tabText(i));
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i));
    }
  }
  return out;
}

inline std::vector<QString> JapaneseTexts(QWidget* root) {
  std::vector<QString> out;
  for (const QString& t : ReadableTexts(root)) {
    if (HasJapanese(t)) out.push_back(t);
  }
  return out;
}

// The room a control's caption has: the layout's width less what the control draws beside it.
// Zero for a control whose caption is not measured here (image buttons draw their own).
inline int CaptionRoom(QWidget* w) {
  const QVariant layout = w->property("layoutWidth");
  const int width = layout.isValid() ? layout.toInt() : w->width();
  QStyle* s = w->style();
  if (qobject_cast<QCheckBox*>(w)) {
    return width - s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) -
           s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
  }
  if (qobject_cast<QRadioButton*>(w)) {
    return width - s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) -
           s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
  }
  if (qobject_cast<QPushButton*>(w)) {
    return width - 2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) - 4;
  }
  if (qobject_cast<QGroupBox*>(w)) return width - 16;  // the frame's indent on both sides
  if (auto* l = qobject_cast<QLabel*>(w)) return l->wordWrap() ? 0 : width;
  return 0;
}

inline QString CaptionOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return QString();
}

// The widest line of `text` in `font`, mnemonics left out.
inline int CaptionWidth(const QFont& font, QString text) {
  text.remove(QLatin1Char('&'));
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
  }
  return widest;
}

// The captions of `translated` wider than their controls' room, measured with each control's
// font. `japanese` is the same window built in Japanese, its controls in the same order: where
// the font found here makes even the Japanese overflow, the translation may take as much as it.
inline std::vector<std::string> Overflows(QWidget* translated, QWidget* japanese) {
  std::vector<std::string> out;
  const QList<QWidget*> a = translated->findChildren<QWidget*>();
  const QList<QWidget*> b = japanese->findChildren<QWidget*>();
  if (a.size() != b.size()) return {"the two windows differ in their controls"};
  for (qsizetype i = 0; i < a.size(); ++i) {
    const int room = CaptionRoom(a[i]);
    const QString text = CaptionOf(a[i]);
    if (room <= 0 || text.isEmpty()) continue;
    const int width = CaptionWidth(a[i]->font(), text);
    const int original = CaptionWidth(b[i]->font(), CaptionOf(b[i]));
    if (width > room && width > original) {
      out.push_back(text.toStdString() + " (" + a[i]->metaObject()->className() +
                    "): " + std::to_string(width) + " px in " + std::to_string(room) + " px, " +
                    a[i]->font().family().toStdString());
    }
  }
  return out;
}

// Every text a widget paints itself (the chart window draws all of its captions), as its painter
// hands them over: a paint device whose engine keeps the texts and draws nothing.
class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<QString>& Texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
      texts.push_back(item.text());
    }
    Type type() const override { return User; }
    std::vector<QString> texts;
  };
  QSize size_;
  mutable Engine engine_;
};

inline std::vector<QString> PaintedTexts(QWidget& widget) {
  TextRecordingDevice device(widget.size());
  widget.render(&device);
  return device.Texts();
}
