#pragma once

// The kernel's own termios2 (<asm/termbits.h>), which clashes with <termios.h>: a file that
// includes this header must not include the C library's terminal header.
#include <asm/termbits.h>

#include "link/line_settings.h"

// Makes `tio` a raw line with `line`'s settings: no input translation, no output processing, no
// echo, no signals, no flow control, the receiver on, the modem lines ignored, any bit rate
// (BOTHER, the input rate following the output rate), parity checked exactly when a parity is
// set, reads that return at once. Fields the line does not own (the line discipline, the other
// control characters) keep their value.
void ApplyLineSettings(const LineSettings& line, struct termios2& tio);
