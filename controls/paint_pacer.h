#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>

class QEvent;
class QWidget;

// Lets pending repaints of every window of the GUI thread happen now, inside a long handler.
// Nothing else is taken from the queue: user input, timers and posted notifications wait.
void PumpPaint();

// Paces the repaints of one top-level window: at most one per frame, however often its widgets
// change. A fast test run changes the displays with every answer, several times a millisecond;
// painting each change would cost more than the exchange itself, and nobody sees more than a
// frame's worth anyway.
//
// Only the painting waits: a widget's text, colours and enabled state change at once, and the
// widget marks itself dirty as usual (a view paced with it, QtView::PaceWith, keeps its value
// labels' new texts for the held repaint instead). When the window's repaint comes within a frame
// of the last one, it is held back and delivered at the end of that frame, with everything that
// became dirty meanwhile. The first change after a quiet frame is painted at once, and the last
// state of a burst is always painted: by the frame's timer, or by Flush before the thread blocks.
//
// While an engine is exchanging (it pumps before every request), a frame that ends while it
// waits for an answer is painted right after its next request has gone out instead, so that
// the painting overlaps the request and its answer on the line rather than holding up the
// answer's handling; a frame later it is painted in any case.
class PaintPacer : public QObject {
  Q_OBJECT

 public:
  static constexpr uint32_t kFrameMs = 30;

  // `window` is a top-level window (its widgets' repaints are requested of it); null paces
  // nothing. `clock` is a steady millisecond clock.
  explicit PaintPacer(QWidget* window, std::function<uint32_t()> clock = nullptr);
  ~PaintPacer() override;

  // 0 lets every repaint through as it comes.
  void SetFrameMs(uint32_t ms);
  // Tests run the frames on a clock of their own.
  void SetClock(std::function<uint32_t()> clock);
  uint32_t FrameMs() const { return frameMs_; }

  // The paint pump of an engine's handler: pending repaints of the other windows happen now,
  // this window's at the end of its frame, from the event loop (here, when the handler has kept
  // the event loop away for a whole further frame).
  void Pump();
  // Paints everything pending now, whatever the frame: before the thread blocks, nothing else
  // could paint.
  void Flush();

  // Runs just before a held repaint is delivered, so that what was left for it reaches the
  // widgets first (the value labels' texts of a paced view).
  void SetBeforeHeldRepaint(std::function<void()> hook) { beforeHeldRepaint_ = std::move(hook); }

  // A repaint is waiting for the end of the frame.
  bool Holding() const { return held_; }
  // Its frame is over and it waits for the engine's next request.
  bool Due() const { return held_ && due_; }
  // Repaints of the window let through so far.
  int Repaints() const { return repaints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FrameEnded();
  void DeliverHeld();

  QPointer<QWidget> window_;
  std::function<uint32_t()> clock_;
  uint32_t frameMs_ = kFrameMs;
  QTimer frameEnd_;
  uint32_t lastRepaintMs_ = 0;
  bool repainted_ = false;  // lastRepaintMs_ holds a time
  std::function<void()> beforeHeldRepaint_;
  bool held_ = false;
  bool due_ = false;  // the held repaint's frame is over
  uint32_t lastPumpMs_ = 0;
  bool pumped_ = false;   // lastPumpMs_ holds a time
  bool passing_ = false;  // our own delivery: let it through
  int repaints_ = 0;
};
