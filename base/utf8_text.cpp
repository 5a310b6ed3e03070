#include "base/utf8_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point at `i`, advancing `i` past it; U+FFFD (advancing one byte) for a byte that
// starts no valid sequence (overlong forms and surrogates included).
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = SequenceLength(lead);
  if (n == 1) {
    ++i;
    return lead;
  }
  if (n == 0 || i + n > s.size()) {
    ++i;
    return kReplacement;
  }
  char32_t cp = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(c)) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += n;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Calls `unit` with the one or two UTF-16 code units of `cp`.
template <typename Unit>
void ForEachUtf16Unit(char32_t cp, Unit unit) {
  if (cp >= 0x10000) {
    unit(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    unit(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    unit(static_cast<uint16_t>(cp));
  }
}

void AppendUnit(std::string& out, uint16_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

}  // namespace

std::string CutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte left out. When it continues a character, back up to that
  // character's lead byte and leave the character out whole; stray continuation bytes (no UTF-8)
  // count one each and stay.
  std::size_t end = maxBytes;
  std::size_t lead = end;
  while (lead > 0 && end - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead])))
    --lead;
  if (lead < end && SequenceLength(static_cast<unsigned char>(text[lead])) > end - lead) end = lead;
  text.resize(end);
  return text;
}

std::string Utf8FromUtf16Bytes(const std::string& bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unitAt = [&](std::size_t k) {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const uint16_t u = unitAt(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const uint16_t next = unitAt(k + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

std::string Utf16BytesFromUtf8(const std::string& utf8, bool bigEndian) {
  std::string out;
  out.reserve(utf8.size() * 2);
  for (std::size_t i = 0; i < utf8.size();) {
    ForEachUtf16Unit(NextCodePoint(utf8, i), [&](uint16_t u) { AppendUnit(out, u, bigEndian); });
  }
  return out;
}

std::u16string Utf16FromUtf8Piece(std::string& held, std::string_view piece) {
  std::string text = std::move(held);
  held.clear();
  text.append(piece);
  // A lead byte among the last four whose sequence runs past the end starts a character that
  // the next piece completes; stray continuation bytes before it are no UTF-8 and go out now.
  std::size_t end = text.size();
  std::size_t k = end;
  while (k > 0 && end - k < 3 && IsContinuation(static_cast<unsigned char>(text[k - 1]))) --k;
  if (k > 0 && SequenceLength(static_cast<unsigned char>(text[k - 1])) > end - (k - 1)) end = k - 1;
  held = text.substr(end);
  text.resize(end);
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    ForEachUtf16Unit(NextCodePoint(text, i), [&](uint16_t u) { out += static_cast<char16_t>(u); });
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = NextCodePoint(text, i);
    // U+FFFD written out (EF BF BD) is a character like any other; a byte that starts no valid
    // sequence also reads as U+FFFD, but advances one byte only.
    if (cp == kReplacement && i - at != 3) return false;
  }
  return true;
}
