/*
 * ParseEditInteger takes a leading number and clamps it, while ParseCount refuses the whole text
 * over one stray character.
 */
#include "base/edit_integer.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

std::optional<int> ParseEditInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The negative limit is one larger, 2147483648, so that INT_MIN itself can be reached.
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  int64_t magnitude = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Clamping after each digit keeps the next multiplication inside int64_t, however long the
    // text.
    if (magnitude > limit) magnitude = limit;
  }
  if (!any) return std::nullopt;
  return static_cast<int>(negative ? -magnitude : magnitude);
}

std::optional<long long> ParseCount(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // A lone sign is refused, and 12 digits cannot overflow stoll below.
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
  }
  return std::stoll(text);
}
