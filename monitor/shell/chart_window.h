#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstddef>

#include "monitor/engine/run_charts.h"

class MeasurementStore;

// The chart window: for the inventory, the write and the read, the processing time and the RSSI
// of every cycle over the cycle number (NG cycles marked red) and the histogram of the processing
// times with the average and ±3σ of the passed ones. Non-modal beside the main window; it follows
// the store while it is shown, at most once a frame of the main window, and shows the whole run
// once it has ended. Drawn with QPainter, each series reduced to the span of values of each pixel
// column, so that a paint costs the same few points a column at any run length.
class CChartWindow : public QWidget {
 public:
  explicit CChartWindow(const MeasurementStore& store, QWidget* parent = nullptr);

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
  RunSeries series_;
  unsigned generation_ = 0;
  std::size_t taken_ = 0;  // records taken into the series
  QTimer frame_;
  qint64 lastPaintUs_ = 0;
};
