#pragma once

#include <string>

// A port failure as the user is told of it: the program's own text first, then the operating
// system's reason on a line of its own, so a missing, a busy and a forbidden port can be told
// apart. Without a reason the text stays as it is.
std::string WithOsReason(const std::string& text, const std::string& reason);
