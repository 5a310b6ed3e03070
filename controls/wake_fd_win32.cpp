#include "controls/wake_fd.h"

// Windows has no descriptor a socket notifier can watch for this: Valid() is false, and the
// tasks go through Qt's queued events.
WakeFd::WakeFd() = default;
WakeFd::~WakeFd() = default;
void WakeFd::Signal() {}
void WakeFd::Clear() {}
