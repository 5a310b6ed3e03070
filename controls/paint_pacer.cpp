#include "controls/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

#include "base/event_loop.h"

void PumpPaint() {
  // Widget repaints are collected per top-level window and delivered as posted update
  // requests; sending only those paints the dirty regions and leaves every other event queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

PaintPacer::PaintPacer(QWidget* window, std::function<uint32_t()> clock)
    : window_(window), clock_(clock ? std::move(clock) : std::function<uint32_t()>(SteadyMs)) {
  frameEnd_.setSingleShot(true);
  // The end of a frame is a few milliseconds away: a coarse timer would stretch it.
  frameEnd_.setTimerType(Qt::PreciseTimer);
  connect(&frameEnd_, &QTimer::timeout, this, &PaintPacer::FrameEnded);
  if (window_) window_->installEventFilter(this);
}

PaintPacer::~PaintPacer() {
  if (window_) window_->removeEventFilter(this);
}

void PaintPacer::SetFrameMs(uint32_t ms) {
  frameMs_ = ms;
  if (frameMs_ == 0) DeliverHeld();
}

void PaintPacer::SetClock(std::function<uint32_t()> clock) {
  if (clock) clock_ = std::move(clock);
}

void PaintPacer::Pump() {
  const uint32_t now = clock_();
  lastPumpMs_ = now;
  pumped_ = true;
  // A frame just over is left to the frame's timer, which fires once the handler returns: the
  // engine sends its request first, and the repaint overlaps the device's answer instead of
  // delaying the request. Only a handler that keeps the event loop away for a whole further
  // frame gets its repaint here.
  if (held_ && now - lastRepaintMs_ >= 2 * frameMs_) DeliverHeld();
  ::PumpPaint();
  if (held_ && due_) frameEnd_.start(0);
}

void PaintPacer::FrameEnded() {
  if (!held_) return;
  // The engine pumped within the frame, so it is waiting for an answer now: painting would
  // hold up that answer. The next pump, just before the next request, lets it through.
  if (!due_ && pumped_ && clock_() - lastPumpMs_ < frameMs_) {
    due_ = true;
    frameEnd_.start(static_cast<int>(frameMs_));
    return;
  }
  DeliverHeld();
}

void PaintPacer::Flush() {
  frameEnd_.stop();
  passing_ = true;
  ::PumpPaint();
  passing_ = false;
  DeliverHeld();
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || watched != window_) return false;
  const uint32_t now = clock_();
  if (!passing_ && frameMs_ > 0 && repainted_ && now - lastRepaintMs_ < frameMs_) {
    // The window keeps its dirty region and asks for no further repaint until it had this one:
    // a single delivery at the end of the frame paints everything that changed until then.
    held_ = true;
    if (!frameEnd_.isActive()) frameEnd_.start(static_cast<int>(frameMs_ - (now - lastRepaintMs_)));
    return true;
  }
  lastRepaintMs_ = now;
  repainted_ = true;
  ++repaints_;
  return false;
}

void PaintPacer::DeliverHeld() {
  if (!held_) return;
  if (beforeHeldRepaint_) beforeHeldRepaint_();
  held_ = false;
  due_ = false;
  frameEnd_.stop();
  if (!window_) return;
  passing_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  passing_ = false;
}
