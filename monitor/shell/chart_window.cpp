#include "monitor/shell/chart_window.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "base/string_table.h"
#include "controls/dialog_units.h"
#include "controls/paint_pacer.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/shell/main_background.h"

namespace {

// The main window's colours; NG red as in the HTML report.
const QColor& kBackground = main_colors::kHeader;
const QColor& kPanel = main_colors::kBody;
const QColor& kPlot = main_colors::kCountFill;
const QColor& kFrame = main_colors::kRule;
const QColor kGrid(58, 61, 61);
const QColor& kText = main_colors::kLightGrey;
const QColor& kTitle = main_colors::kGreen;
const QColor& kUnit = main_colors::kOrange;
const QColor kFailed(255, 48, 48);
const QColor kCommandColors[kCommandCount] = {main_colors::kGreen, main_colors::kOrange,
                                              main_colors::kLightGrey};

constexpr int kMargin = 10;
constexpr int kRowTitle = 22;
constexpr int kAxisLeft = 46, kAxisBottom = 34, kAxisTop = 20, kAxisRight = 14;
// The NG dots: large enough to be seen on a full-height run, small enough to keep neighbours
// apart at a few pixels a cycle.
constexpr double kDotRadius = 2.6;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString TickText(double v, double step) { return Q(AxisTickText(v, step)); }

struct Axes {
  QRectF plot;
  double xlo, xhi, ylo, yhi;
  double X(double v) const {
    return xhi > xlo ? plot.left() + (v - xlo) / (xhi - xlo) * plot.width() : plot.center().x();
  }
  double Y(double v) const { return plot.bottom() - (v - ylo) / (yhi - ylo) * plot.height(); }
};

// Frame, grid, tick labels and the unit names of a panel's axes.
void DrawAxes(QPainter& p, const Axes& a, const QString& xUnit, const QString& yUnit,
              bool integerX) {
  p.fillRect(a.plot, kPlot);
  const std::vector<double> yt = AxisTicks(a.ylo, a.yhi, 4);
  const double ys = yt.size() > 1 ? yt[1] - yt[0] : 1;
  for (double t : yt) {
    const double y = a.Y(t);
    p.setPen(kGrid);
    p.drawLine(QPointF(a.plot.left(), y), QPointF(a.plot.right(), y));
    p.setPen(kText);
    p.drawText(QRectF(a.plot.left() - kAxisLeft, y - 8, kAxisLeft - 4, 16),
               Qt::AlignRight | Qt::AlignVCenter, TickText(t, ys));
  }
  int xCount = std::max(2, int(a.plot.width() / 60));
  if (integerX) xCount = std::max(1, std::min(xCount, static_cast<int>(a.xhi - a.xlo)));  // whole
  const std::vector<double> xt = AxisTicks(a.xlo, a.xhi, xCount);
  const double xs = xt.size() > 1 ? xt[1] - xt[0] : 1;
  for (double t : xt) {
    if (integerX && t != std::floor(t)) continue;
    const double x = a.X(t);
    p.setPen(kFrame);
    p.drawLine(QPointF(x, a.plot.bottom()), QPointF(x, a.plot.bottom() + 4));
    p.setPen(kText);
    p.drawText(QRectF(x - 40, a.plot.bottom() + 4, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
               TickText(t, xs));
  }
  p.setPen(kUnit);
  p.drawText(QRectF(a.plot.left() - kAxisLeft, a.plot.top() - kAxisTop, kAxisLeft + 100, 16),
             Qt::AlignLeft | Qt::AlignVCenter, yUnit);
  p.drawText(QRectF(a.plot.right() - 120, a.plot.bottom() + 19, 120, 14),
             Qt::AlignRight | Qt::AlignVCenter, xUnit);
  p.setPen(kFrame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.plot);
}

// A series over the cycles: each pixel column a line from the least to the greatest value of its
// cycles, joined to the next, at the cycle numbers the ticks name; every column with an NG cycle
// gets a red dot at each of its NG values, and an NG cycle without a value a red bar at the foot
// of the plot, so that no NG goes unseen at any run length.
void DrawSeries(QPainter& p, const QRectF& box, const std::vector<float>& values,
                const std::vector<uint8_t>& failed, const QColor& color, const QString& yUnit,
                const QString& xUnit) {
  const std::size_t n = values.size();
  Axes a{box.adjusted(kAxisLeft, kAxisTop, -kAxisRight, -kAxisBottom), 1,
         double(std::max<std::size_t>(n, 1)), 0, 1};
  const int columns = std::max(1, static_cast<int>(std::min<double>(a.plot.width(), double(n))));
  // One pass over the values: the value range is that of the columns.
  const std::vector<ColumnSpan> spans = ColumnSpans(values, failed, 0, n, n > 0 ? columns : 0);
  float lo = 0, hi = 1;
  bool any = false;
  for (const ColumnSpan& s : spans) {
    if (!s.any) continue;
    lo = any ? std::min(lo, s.lo) : s.lo;
    hi = any ? std::max(hi, s.hi) : s.hi;
    any = true;
  }
  PaddedRange(lo, hi, a.ylo, a.yhi);
  DrawAxes(p, a, xUnit, yUnit, true);
  if (n == 0) return;
  QPainterPath line, means;
  QVector<QRectF> bars;  // a long run: one filled pixel column a span, dimmed, the means over it
  QVector<QPointF> dots;
  QVector<QRectF> feet;
  const bool decimated = n > static_cast<std::size_t>(columns);
  bool open = false;
  double previousLo = 0, previousHi = 0;
  for (int c = 0; c < columns; ++c) {
    const ColumnSpan& s = spans[static_cast<std::size_t>(c)];
    const double x = a.X(ColumnCycle(0, n, columns, c));
    if (s.anyFailed) {
      dots.append(QPointF(x, a.Y(s.failedLo)));
      if (s.failedHi != s.failedLo) dots.append(QPointF(x, a.Y(s.failedHi)));
    }
    if (s.failedUnmeasured) feet.append(QRectF(x - 1.5, a.plot.bottom() - 7, 3, 7));
    if (!s.any) {
      open = false;
      continue;
    }
    if (decimated) {
      // The span, stretched to meet its neighbour's so that the trace stays joined: the same
      // picture as a line through the spans, drawn as fills, which cost a fraction of lines.
      double lo = s.lo, hi = s.hi;
      if (open) {
        lo = std::min<double>(lo, previousHi);
        hi = std::max<double>(hi, previousLo);
        means.lineTo(x, a.Y(s.mean));
      } else {
        means.moveTo(x, a.Y(s.mean));
      }
      previousLo = s.lo;
      previousHi = s.hi;
      const double top = a.Y(hi), bottom = a.Y(lo);
      bars.append(QRectF(std::floor(x), std::floor(top), 1, std::max(1.0, bottom - top + 1)));
      open = true;
      continue;
    }
    if (open) {
      line.lineTo(x, a.Y(s.lo));
    } else {
      line.moveTo(x, a.Y(s.lo));
    }
    line.lineTo(x, a.Y(s.hi));
    open = true;
  }
  p.setClipRect(a.plot.adjusted(-kDotRadius, -kDotRadius, kDotRadius, kDotRadius));
  QPen pen(color, 1);
  pen.setCosmetic(true);
  if (decimated) {
    p.setPen(Qt::NoPen);
    p.setBrush(color.darker(230));
    p.drawRects(bars);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(means);
  } else if (any) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kFailed);
  p.drawRects(feet);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const QPointF& d : dots) p.drawEllipse(d, kDotRadius, kDotRadius);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setClipping(false);
}

void DrawHistogram(QPainter& p, const QRectF& box, const Histogram& h, const RunningStats& ok,
                   const QColor& color) {
  Axes a{box.adjusted(kAxisLeft, kAxisTop, -kAxisRight, -kAxisBottom), 0, 1, 0,
         std::max(1.0, h.Highest() * 1.08)};
  a.xlo = h.lo;
  a.xhi = h.lo + h.width * std::max<std::size_t>(1, h.ok.size());
  const bool marked = ok.count > 0;
  const double average = ok.Average(), sigma3 = 3 * ok.Deviation();
  if (marked) {
    a.xlo = std::min(a.xlo, average - sigma3 - h.width);
    a.xhi = std::max(a.xhi, average + sigma3 + h.width);
  }
  DrawAxes(p, a, "ms", Q(LoadText(str::kChartCount)), false);
  p.setPen(Qt::NoPen);
  for (std::size_t b = 0; b < h.ok.size(); ++b) {
    const double x0 = a.X(h.lo + b * h.width), x1 = a.X(h.lo + (b + 1) * h.width);
    const double w = std::max(1.0, x1 - x0 - 1);
    const double okTop = a.Y(h.ok[b]), top = a.Y(h.ok[b] + h.failed[b]);
    p.fillRect(QRectF(x0, okTop, w, a.plot.bottom() - okTop), color);
    if (h.failed[b] > 0) p.fillRect(QRectF(x0, top, w, okTop - top), kFailed);
  }
  if (!marked) return;
  const double values[3] = {average, average - sigma3, average + sigma3};
  const QString names[3] = {Q(LoadText(str::kChartAverage)), "-3σ", "+3σ"};
  for (int i = 0; i < 3; ++i) {
    const double x = a.X(values[i]);
    p.setPen(QPen(i == 0 ? QColor(Qt::white) : kFailed, 1, Qt::DashLine));
    p.drawLine(QPointF(x, a.plot.top()), QPointF(x, a.plot.bottom()));
  }
  // The labels: the average's on the top row, the ±3σ ones outside their lines, each a row lower
  // where it would meet another (a small σ puts the three lines together); on a dark plate, so
  // that they read on the light bars too.
  const QFontMetricsF metrics(p.font());
  std::vector<MarkLabel> labels(3);
  for (int i = 0; i < 3; ++i) {
    labels[i].lineX = a.X(values[i]);
    labels[i].width = metrics.horizontalAdvance(names[i]) + 4;
    labels[i].side = i == 0 ? 0 : i == 1 ? -1 : 1;
  }
  PlaceMarkLabels(labels, a.plot.left() + 1, a.plot.right() - 1);
  const double rowHeight = metrics.height() + 2;
  QColor plate = kPlot;
  plate.setAlpha(225);
  for (int i = 0; i < 3; ++i) {
    const QRectF r(labels[i].left, a.plot.top() + 1 + rowHeight * labels[i].row, labels[i].width,
                   rowHeight);
    p.fillRect(r, plate);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, names[i]);
  }
}

}  // namespace

QRect ChartPlacement(const QRect& main, int buttonsLeft, const QRect& free, QSize size,
                     const QSize& minimum) {
  constexpr int kGap = 8;
  size = size.boundedTo(free.size()).expandedTo(minimum);
  const int top = std::max(free.top(), std::min(main.top(), free.bottom() + 1 - size.height()));
  const int rightFrom = main.right() + 1 + kGap;
  const int rightRoom = free.right() + 1 - rightFrom;
  const int leftRoom = main.left() - kGap - free.left();
  if (rightRoom >= size.width()) return QRect(QPoint(rightFrom, top), size);
  if (leftRoom >= size.width()) return QRect(QPoint(main.left() - kGap - size.width(), top), size);
  const int room = std::max(rightRoom, leftRoom);
  if (room >= minimum.width()) {
    size.setWidth(room);
    return QRect(QPoint(rightRoom >= leftRoom ? rightFrom : free.left(), top), size);
  }
  const int upToButtons = main.left() + buttonsLeft - kGap - free.left();
  size.setWidth(std::max(minimum.width(), std::min(size.width(), upToButtons)));
  return QRect(QPoint(free.left(), top), size);
}

CChartWindow::CChartWindow(const MeasurementStore& store, QString placesFile)
    : QWidget(nullptr, Qt::Window),
      store_(store),
      placesFile_(std::move(placesFile)),
      generation_(store.Generation()) {
  setWindowTitle(Q(LoadText(str::kCaption) + " - " + LoadText(str::kChartTitle)));
  setMinimumSize(720, 480);
  resize(1180, 760);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A window of its own inherits no font from the main window: the main window's face, smaller.
  QFont f = DialogFont("MS UI Gothic", 9);
  f.setPixelSize(11);
  setFont(f);
  frame_.setInterval(static_cast<int>(PaintPacer::kFrameMs));
  connect(&frame_, &QTimer::timeout, this, [this] { Refresh(); });
}

void CChartWindow::Refresh() {
  const RecordLog& records = store_.Records();
  bool changed = false;
  if (store_.Generation() != generation_ || records.size() < taken_) {
    generation_ = store_.Generation();
    series_.Clear();
    taken_ = 0;
    changed = true;
  }
  const std::size_t size = records.size();
  if (size > taken_) {
    if (size - taken_ > RecordLog::kBlock) {
      // A long way behind (opened late in a long run): one pass over the records.
      std::size_t i = 0;
      records.ForEach([&](const CycleRecord& r) {
        if (i++ >= taken_) series_.Append(r);
      });
    } else {
      for (std::size_t i = taken_; i < size; ++i) series_.Append(records[i]);
    }
    taken_ = size;
    changed = true;
  }
  if (!changed) return;
  histogramsStale_ = true;
  update();
  // A paint costs a few milliseconds (more for a long run): the chart takes at most about 3 % of
  // the GUI thread, so that the run's own answers keep their pace; the main window's frame is the
  // shortest interval.
  const int frame = static_cast<int>(PaintPacer::kFrameMs);
  frame_.setInterval(std::max(frame, static_cast<int>(lastPaintUs_ * 33 / 1000)));
}

Histogram CChartWindow::TimeHistogram(int k) const {
  const CommandSeries& s = series_.cmd[k];
  return HistogramOf(s.time, s.failed, kTimeQuantumMs, 60);
}

namespace {
constexpr const char* kPlaceKey = "chart/geometry";
}

bool CChartWindow::RestorePlace() {
  if (placesFile_.isEmpty()) return false;
  const QSettings places(placesFile_, QSettings::IniFormat);
  const QByteArray geometry = places.value(kPlaceKey).toByteArray();
  // Qt brings a place on a screen that is gone back onto one that is there.
  return !geometry.isEmpty() && restoreGeometry(geometry);
}

void CChartWindow::SavePlace() const {
  if (placesFile_.isEmpty()) return;
  QSettings places(placesFile_, QSettings::IniFormat);
  places.setValue(kPlaceKey, saveGeometry());
  places.sync();
}

void CChartWindow::showEvent(QShowEvent* event) {
  Refresh();
  frame_.start();
  QWidget::showEvent(event);
}

void CChartWindow::hideEvent(QHideEvent* event) {
  frame_.stop();
  SavePlace();
  QWidget::hideEvent(event);
}

void CChartWindow::paintEvent(QPaintEvent*) {
  QElapsedTimer took;
  took.start();
  // The histograms change with the series only, not with every paint (a window moved over it).
  if (histogramsStale_) {
    for (int k = 0; k < kCommandCount; ++k) histograms_[k] = TimeHistogram(k);
    histogramsStale_ = false;
  }
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const double rowHeight = area.height() / kCommandCount;
  const QString cycles = Q(LoadText(str::kChartCycles));
  const QString titles[3] = {Q(LoadText(str::kChartTime)) + " (ms)", "RSSI",
                             Q(LoadText(str::kChartHistogram)) + " (ms)"};
  const double widths[3] = {0.44, 0.30, 0.26};
  for (int k = 0; k < kCommandCount; ++k) {
    const QRectF row(area.left(), area.top() + k * rowHeight, area.width(), rowHeight - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(row, 6, 6);
    QFont bold = font();
    bold.setPixelSize(14);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(kTitle);
    p.drawText(QRectF(row.left() + 10, row.top() + 2, 200, kRowTitle), Qt::AlignVCenter,
               kCommandNames[k]);
    p.setFont(font());
    const CommandSeries& s = series_.cmd[k];
    double x = row.left() + 4;
    for (int panel = 0; panel < 3; ++panel) {
      const QRectF box(x, row.top() + kRowTitle, row.width() * widths[panel] - 4,
                       row.height() - kRowTitle - 2);
      x += row.width() * widths[panel];
      p.setPen(kText);
      p.drawText(QRectF(box.left(), row.top() + 2, box.width(), kRowTitle), Qt::AlignCenter,
                 titles[panel]);
      if (panel == 0) DrawSeries(p, box, s.time, s.failed, kCommandColors[k], "ms", cycles);
      if (panel == 1) DrawSeries(p, box, s.rssi, s.failed, kCommandColors[k], "RSSI", cycles);
      if (panel == 2) DrawHistogram(p, box, histograms_[k], store_.TimeStats(k), kCommandColors[k]);
    }
  }
  lastPaintUs_ = took.nsecsElapsed() / 1000;
}
