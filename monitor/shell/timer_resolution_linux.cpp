#include "monitor/shell/timer_resolution.h"

// Linux timers and Qt's precise timers already run at millisecond resolution.
void BeginTimerResolution() {}
void EndTimerResolution() {}
