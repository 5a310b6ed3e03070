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

// A number as typed on a command line: an optional sign and up to 12 decimal digits, nothing
// else; nothing when the text is not one.
std::optional<long long> ParseCount(const std::string& text);
