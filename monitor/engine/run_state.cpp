/*
 * Maps each run request to the looks of the main window's controls, keeping no state of its own.
 * SetRunState calls it before it empties the store or changes the run state, so the looks follow
 * the request alone.
 */
#include "monitor/engine/run_state.h"

#include "base/view.h"
#include "monitor/engine/control_ids.h"

void ShowRunStateLooks(View& view, RunRequest request, bool recordsToSave) {
  // Paused and finished runs keep the count locked too: OnStart takes a new count only from idle,
  // so kFinished gives true and kReset false.
  const bool readOnly = request != RunRequest::kIdle && request != RunRequest::kReset;
  view.SetEnabled(ctl::kCountBox, !readOnly);
  switch (request) {
    case RunRequest::kIdle:
    case RunRequest::kReset:
      view.SetEnabled(ctl::kSettings, true);
      view.SetEnabled(ctl::kExit, true);
      view.SetImages(ctl::kStart, img::kStart[0], img::kStart[1], img::kStart[2]);
      view.SetImages(ctl::kStop, img::kStop[0], img::kStop[1], img::kStop[2]);
      view.SetEnabled(ctl::kStop, false);
      view.SetEnabled(ctl::kSave, false);
      break;
    case RunRequest::kStartFresh:
    case RunRequest::kResume:
      view.SetEnabled(ctl::kSettings, false);
      view.SetEnabled(ctl::kExit, false);
      view.SetImages(ctl::kStart, img::kStart[0], img::kStart[1], img::kStart[2]);
      view.SetEnabled(ctl::kStart, false);
      view.SetImages(ctl::kStop, img::kStop[0], img::kStop[1], img::kStop[2]);
      view.SetEnabled(ctl::kStop, true);
      view.SetEnabled(ctl::kSave, false);
      break;
    // Exit and save are not touched here: OnStop makes this request only while running, whose
    // looks have already disabled both.
    case RunRequest::kStopRequested:
      view.SetEnabled(ctl::kSettings, false);
      view.SetEnabled(ctl::kStart, false);
      view.SetEnabled(ctl::kStop, false);
      break;
    case RunRequest::kPaused:
      view.SetEnabled(ctl::kSettings, false);
      view.SetEnabled(ctl::kExit, true);
      // The same two buttons change meaning: OnStart now resumes and OnStop resets, so their
      // images must change with them.
      view.SetImages(ctl::kStart, img::kResume[0], img::kResume[1], img::kResume[2]);
      view.SetEnabled(ctl::kStart, true);
      view.SetImages(ctl::kStop, img::kReset[0], img::kReset[1], img::kReset[2]);
      view.SetEnabled(ctl::kStop, true);
      view.SetEnabled(ctl::kSave, true);
      break;
    case RunRequest::kFinished:
      view.SetEnabled(ctl::kSettings, false);
      view.SetEnabled(ctl::kExit, true);
      view.SetImages(ctl::kStart, img::kDone[0], img::kDone[1], img::kDone[2]);
      // Stays pressable because OnStart answers it with kReset, the way back to idle.
      view.SetEnabled(ctl::kStart, true);
      view.SetEnabled(ctl::kStop, false);
      view.SetEnabled(ctl::kSave, recordsToSave);
      break;
  }
}
