#include "monitor/shell/timer_resolution.h"

// POSIX timers and Qt's precise timers already run at millisecond resolution.
void BeginTimerResolution() {}
void EndTimerResolution() {}
