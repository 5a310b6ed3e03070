/*
 * Turns strings and numbers into JSON text and reads one JSON value back by recursive descent.
 * ParseJson runs a Parser over the text: Value looks at the next character and hands over to the
 * reader for that kind, while Array and Object share List, whose elements call Value again. The
 * readers share the cursor p_, which moves forward as they consume text. Malformed text makes a
 * reader return false, which travels up without the cursor being put back, so ParseJson then gives
 * nothing rather than a partial value.
 */
#include "monitor/engine/json_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The unsigned copy matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
    // there and be taken for a control character. As 195 it is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
  // writes no terminator, hence the string is built up to r.ptr.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

const JsonValue* JsonValue::Find(const std::string& key) const {
  if (kind != Kind::kObject) return nullptr;
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Expects a fresh `v`: `false` and `null` leave fields at their defaults, and an array appends
  // to the items. The outermost value has depth 0 and each enclosing array or object adds one, so
  // a value inside 64 of them is read and one inside 65 is refused, which bounds the recursion.
  bool Value(JsonValue& v, int depth = 0) {
    if (depth > 64) return false;  // nothing this program writes nests deeper
    Blanks();
    if (p_ >= s_.size()) return false;
    const char c = s_[p_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      return String(v.text);
    }
    if (Word("true")) {
      v.kind = JsonValue::Kind::kBool;
      v.boolean = true;
      return true;
    }
    if (Word("false")) {
      v.kind = JsonValue::Kind::kBool;
      return true;
    }
    if (Word("null")) return true;
    return Number(v);
  }

  bool AtEnd() {
    Blanks();
    return p_ == s_.size();
  }

 private:
  void Blanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
      ++p_;
  }
  // Moves the cursor only on a match, so that Value can try the next word at the same place.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(p_, word.size(), word) != 0) return false;
    p_ += word.size();
    return true;
  }
  // Each part that is begun needs a digit, so "-", "1." and "2e+" are refused. Value comes here
  // last, so a stray bracket or a misspelt word also fails here.
  bool Number(JsonValue& v) {
    const std::size_t start = p_;
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    const std::size_t digits = p_;
    while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
    if (p_ == digits) return false;
    if (p_ < s_.size() && s_[p_] == '.') {
      const std::size_t fraction = ++p_;
      while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
      if (p_ == fraction) return false;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      const std::size_t exponent = p_;
      while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
      if (p_ == exponent) return false;
    }
    v.kind = JsonValue::Kind::kNumber;
    v.text = s_.substr(start, p_ - start);
    v.number = std::strtod(v.text.c_str(), nullptr);
    return true;
  }
  // Writes one to four bytes, the lead byte first and six bits in each further byte. 0xE9 gives
  // 0xC3 0xA9: shifted right by six it is 3, and its low six bits are 0x29.
  static void Utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // The length test comes first so that the loop can read four characters freely. Each digit moves
  // the earlier ones up four bits.
  bool Hex4(unsigned& cp) {
    if (p_ + 4 > s_.size()) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[p_++];
      cp <<= 4;
      if (c >= '0' && c <= '9') {
        cp |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        cp |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        cp |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  // Must be called with the cursor on the opening quote. Text that ends before the closing quote
  // gives false.
  bool String(std::string& out) {
    ++p_;  // the opening quote
    out.clear();
    while (p_ < s_.size()) {
      const char c = s_[p_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      const char e = s_[p_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(p_, 2, "\\u") == 0) {
            p_ += 2;
            unsigned low = 0;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // The elements of a list that opens at p_ and closes with `close`, each read by `element`,
  // separated by commas.
  template <typename Element>
  bool List(char close, Element element) {
    ++p_;
    Blanks();
    if (p_ < s_.size() && s_[p_] == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!element()) return false;
      Blanks();
      if (p_ >= s_.size()) return false;
      if (s_[p_] == close) {
        ++p_;
        return true;
      }
      // After a comma another element must follow: in `[1,]` the next one is read at the bracket,
      // which starts no value, so the list fails.
      if (s_[p_++] != ',') return false;
    }
  }
  bool Array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::kArray;
    return List(']', [&] {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      return true;
    });
  }
  bool Object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::kObject;
    return List('}', [&] {
      Blanks();
      std::string key;
      if (p_ >= s_.size() || s_[p_] != '"' || !String(key)) return false;
      Blanks();
      if (p_ >= s_.size() || s_[p_++] != ':') return false;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      // A key that comes twice keeps its last value.
      v.members[key] = std::move(member);
      return true;
    });
  }

  // A reference, not a copy: the text must outlive the parser.
  const std::string& s_;
  std::size_t p_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(const std::string& text) {
  Parser parser(text);
  JsonValue v;
  // Without the AtEnd test, text such as `{} x` would pass as an empty object.
  if (!parser.Value(v) || !parser.AtEnd()) return std::nullopt;
  return v;
}
