#pragma once

#include <string>

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`: the
// target is replaced whole or not at all, so a failure (full disk, missing folder, crash) never
// leaves a half-written file nor damages the previous one. False on any failure.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);
