#pragma once

#include <string>

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`: the
// target is replaced whole or not at all, so a failure (full disk, missing folder, crash) never
// leaves a half-written file nor damages the previous one. False on any failure.
// On POSIX a symbolic link is written through (the file it ends at is replaced and the link stays),
// and a target that exists but is not a regular file (a folder, a FIFO, a device) is refused
// without being touched.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);
