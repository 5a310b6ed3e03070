#pragma once

class View;

// Run states of the main window.
enum class RunStateValue {
  kIdle = 0,
  kRunning = 2,
  kStopRequested = 3,
  kPaused = 4,
  kFinished = 5,
};

// What SetRunState is asked for: a state to enter, or a run to start afresh (the store emptied)
// or resume, or a reset to idle (the store emptied).
enum class RunRequest {
  kIdle = 0,
  kStartFresh = 1,
  kResume = 2,
  kStopRequested = 3,
  kPaused = 4,
  kFinished = 5,
  kReset = 6,
};

// The looks that go with `request`: the count box editable or not, the images of the start and
// stop buttons, and which of the buttons can be pressed. `recordsToSave`: the run holds cycle
// records (a finished run without any has nothing to save).
void ShowRunStateLooks(View& view, RunRequest request, bool recordsToSave);
