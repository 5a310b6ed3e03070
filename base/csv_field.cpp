/*
 * Builds a field in two steps: Content adapts an outside text, then Quote wraps the result, which
 * CsvField does only when a comma, quote or line break is left in it.
 */
#include "base/csv_field.h"

namespace {

// What is written of `text` before any quoting.
std::string Content(std::string_view text, CsvText origin) {
  std::string out;
  out.reserve(text.size() + 1);
  // Tested on the text as given, before line breaks become spaces: "\r=1" still gets its
  // apostrophe and comes out as "' =1".
  if (origin == CsvText::kOutside && LooksLikeFormula(text)) out += '\'';
  for (char c : text) {
    out += (origin == CsvText::kOutside && (c == '\r' || c == '\n')) ? ' ' : c;
  }
  return out;
}

std::string Quote(const std::string& content) {
  std::string out = "\"";
  for (char c : content) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

std::string CsvField(std::string_view text, CsvText origin) {
  std::string content = Content(text, origin);
  if (content.find_first_of(",\"\r\n") == std::string::npos) return content;
  return Quote(content);
}

std::string CsvQuotedField(std::string_view text, CsvText origin) {
  return Quote(Content(text, origin));
}
