#pragma once

#include <optional>
#include <string>

// The integer an edit box's text begins with, as both programs read their number boxes: blanks
// (space, tab) are skipped, an optional sign is taken, then decimal digits up to the first other
// character (anything after them is ignored). Nothing when the text does not begin with an
// integer. Values beyond the int range saturate instead of wrapping, so an overlong text can
// never pass a range check.
// (ProfileIntFromText reads profile values the same way after also skipping CR, LF, VT and FF.)
std::optional<int> ParseEditInteger(const std::string& text);
