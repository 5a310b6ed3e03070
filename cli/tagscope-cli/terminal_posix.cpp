#include <unistd.h>

#include "cli/tagscope-cli/terminal.h"

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
