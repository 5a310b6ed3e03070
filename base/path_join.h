#pragma once

#include <string>

// Joins a folder and a name with the platform's separator; an empty folder gives the name alone
// (relative to the current directory).
std::string JoinPath(const std::string& folder, const std::string& name);
