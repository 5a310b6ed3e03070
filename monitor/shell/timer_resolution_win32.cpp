// <timeapi.h> needs the types of <windows.h> before it (MinGW's header does not include them).
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

#include "monitor/shell/timer_resolution.h"

void BeginTimerResolution() { timeBeginPeriod(1); }
void EndTimerResolution() { timeEndPeriod(1); }
