/*
 * Converts a moment to local time through the re-entrant POSIX call localtime_r.
 */
#include "cli/tagprep-cli/local_time.h"

bool ToLocalTime(std::time_t t, std::tm& local) { return localtime_r(&t, &local) != nullptr; }
