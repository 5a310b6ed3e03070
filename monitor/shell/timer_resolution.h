#pragma once

// The system timer resolution of 1 ms that the test engine's time stamps and window timers rely
// on, held from the end of the main window's initialisation until it is destroyed. Where the
// platform has no such setting (its timers are precise already) both calls do nothing.
void BeginTimerResolution();
void EndTimerResolution();
