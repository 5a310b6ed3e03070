#include "controls/paint_pump.h"

#include <QCoreApplication>
#include <QEvent>

void PumpPaint() {
  // Widget repaints are collected per top-level window and delivered as posted update
  // requests; sending only those paints the dirty regions and leaves every other event queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
