// Scratch files on POSIX systems: tmpfile() makes an unlinked file, gone at close or exit.
#include "base/scratch_file.h"

std::FILE* OpenScratchFile() { return std::tmpfile(); }
