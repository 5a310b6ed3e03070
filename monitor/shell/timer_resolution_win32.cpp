#include <timeapi.h>
#include <windows.h>

#include "monitor/shell/timer_resolution.h"

void BeginTimerResolution() { timeBeginPeriod(1); }
void EndTimerResolution() { timeEndPeriod(1); }
