#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>

#include "monitor/engine/run_charts.h"

class MeasurementStore;

// Where the chart window opens the first time: beside the main window `main` (right of it, else
// left of it, narrowed down to `minimum` to fit) on its screen's free area `free`; with no room
// beside it, from the screen's left edge over the main window's panels, up to the main window's
// buttons (from x = main.left() + buttonsLeft), which stay free to click.
QRect ChartPlacement(const QRect& main, int buttonsLeft, const QRect& free, QSize size,
                     const QSize& minimum);

// The chart window: for the inventory, the write and the read, the processing time and the RSSI
// of every cycle over the cycle number (NG cycles marked red) and the histogram of the processing
// times with the average and ±3σ of the passed ones. A window of its own beside the main window
// (its own task-bar entry, either can be in front); where the user leaves it is kept in
// `placesFile` across restarts. It follows
// the store while it is shown, at most once a frame of the main window, and shows the whole run
// once it has ended. Drawn with QPainter, each series reduced to the span of values of each pixel
// column, so that a paint costs the same few points a column at any run length.
class CChartWindow : public QWidget {
 public:
  explicit CChartWindow(const MeasurementStore& store, QString placesFile = QString());

  // Where the user last left the window, taken from the places file; false when none is kept.
  bool RestorePlace();
  // Keeps where the window is now in the places file.
  void SavePlace() const;

  // Takes the records made since the last call (all of them after a reset of the store) and
  // repaints when something changed.
  void Refresh();

  const RunSeries& Series() const { return series_; }
  Histogram TimeHistogram(int k) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  const MeasurementStore& store_;
  QString placesFile_;
  RunSeries series_;
  unsigned generation_ = 0;
  std::size_t taken_ = 0;                // records taken into the series
  Histogram histograms_[kCommandCount];  // of the series as they were at the last paint
  bool histogramsStale_ = true;
  QTimer frame_;
  qint64 lastPaintUs_ = 0;
};
