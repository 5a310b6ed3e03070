#pragma once

#include <cstdio>

// A temporary binary file opened for reading and writing ("w+b") that nobody else sees and that
// disappears when it is closed or the process ends, crash included. Null when none can be made.
// On Windows it goes to the user's temporary folder (the C runtime's tmpfile() uses the root of
// the drive, which an ordinary user may not write to).
std::FILE* OpenScratchFile();
