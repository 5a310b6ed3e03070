#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The little JSON the run's files need: writing strings and numbers, and reading back one line
// of the journal.

// `text` as a JSON string, quotes included.
std::string JsonQuoted(const std::string& text);
// `value` at full precision, the shortest text that reads back as the same double; "null" for
// a value JSON has no number for (infinite, not a number).
std::string JsonNumber(double value);

// A parsed JSON value. Numbers keep their text as well, so integers of any size read exactly.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's contents, or a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `key` of an object; nullptr when absent (or when this is no object).
  const JsonValue* Find(const std::string& key) const;
  bool IsNull() const { return kind == Kind::kNull; }
};

// The one JSON value `text` holds (blanks around it allowed); nothing when it is not JSON.
std::optional<JsonValue> ParseJson(const std::string& text);
