#pragma once

#include <ctime>

// Moment `t` as local time, one file per platform (the C runtimes name the thread-safe call
// differently). False when the moment cannot be converted.
bool ToLocalTime(std::time_t t, std::tm& local);
