#pragma once

// What tagprep-cli needs of its console, one file per platform.

bool StdoutIsTerminal();
bool StderrIsTerminal();
// Lets the terminal show the colour escapes of the line mode (Windows: virtual-terminal
// processing); false when it cannot.
bool EnableColour();
// Ctrl-C (and a terminal hang-up) asks the line mode to end after the unit at hand; a second one
// ends the program at once. A prompt waiting for a serial gives way to the first one.
void CatchInterrupt();
bool Interrupted();
