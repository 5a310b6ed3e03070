/*
 * Asks the C runtime whether standard output is a character device.
 */
#include <io.h>

#include <cstdio>

#include "cli/tagscope-cli/terminal.h"

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
