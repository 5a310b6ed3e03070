#pragma once

#include <string>
#include <string_view>

// Fields of the CSV files the programs write (the monitoring report, the production log), as
// RFC 4180 has them: a field that holds a quote, a comma, a CR or an LF goes in double quotes, a
// quote inside doubled. Texts of the program's own (numbers it formatted, fixed words) are written
// as they stand. A text that came from outside (a device's answer, a port name or path the user
// gave) is first made safe:
// - a line break becomes a space, so that one line of the file stays one line;
// - a text a spreadsheet would take for a formula (starting with = + - @, a tab or a CR) gets a
//   leading apostrophe, which makes the spreadsheet show it as the text it is.

enum class CsvText { kOwn, kOutside };

// `text` as one field, quoted only where CSV needs it.
std::string CsvField(std::string_view text, CsvText origin = CsvText::kOwn);

// `text` as one field, always in double quotes (the report quotes every field).
std::string CsvQuotedField(std::string_view text, CsvText origin = CsvText::kOwn);

// Whether `text`, written as an outside text, would be read back by a spreadsheet as a formula.
bool LooksLikeFormula(std::string_view text);
