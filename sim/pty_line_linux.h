#pragma once

#include <cstdint>

#include "link/line_settings.h"

// Line settings of a terminal through the Linux termios2 interface, so any bit rate works.

// The bit rate and stop-bits code of `fd`. On a pty master this reports the slave's settings,
// i.e. what the program at the other end asked for.
bool ReadTerminalLine(int fd, uint32_t* baud, int* stopBits);

// Raw mode (no echo, no line editing, no translation, reads return what is there) with `line`.
bool SetRawTerminal(int fd, const LineSettings& line);
