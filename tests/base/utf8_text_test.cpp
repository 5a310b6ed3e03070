#include "base/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "ポート" is three characters of three bytes each.
const std::string kPort = "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88";

TEST(CutUtf8Test, CutsAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"COM3", 10, "COM3"},
      {"COM3", 3, "COM"},
      {kPort, 9, kPort},
      {kPort, 8, kPort.substr(0, 6)},
      {kPort, 7, kPort.substr(0, 6)},
      {kPort, 6, kPort.substr(0, 6)},
      {kPort, 4, kPort.substr(0, 3)},
      {kPort, 2, ""},
      {"a\xF0\x9F\x98\x80", 4, "a"},  // four-byte character
      {"a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"},
      {"ab\x80\x80\x80\x80", 4, "ab\x80\x80"},  // stray continuation bytes count one each
      {"\xFF\xFE\xFD", 2, "\xFF\xFE"},          // no UTF-8 at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " to " + std::to_string(c.limit));
    EXPECT_EQ(CutUtf8(c.text, c.limit), c.expected);
  }
}

TEST(CutUtf8Test, ALongJapaneseNameLosesNoCharacterHalfway) {
  std::string name;
  for (int i = 0; i < 1000; ++i) name += kPort;
  for (std::size_t limit : {259u, 260u}) {
    const std::string cut = CutUtf8(name, limit);
    // Limits 259 and 260 both end inside the 87th character, which takes bytes 258 to 260, so the
    // cut goes back to 258.
    EXPECT_EQ(cut.size(), 258u);  // 86 characters
    EXPECT_EQ(Utf8FromUtf16Bytes(Utf16BytesFromUtf8(cut, false), false), cut);
  }
}

TEST(Utf16Test, CrossesBothWaysInBothByteOrders) {
  const std::string text = "A\xC3\xA9" + kPort + "\xF0\x9F\x98\x80";
  const std::string le = Utf16BytesFromUtf8(text, false);
  // The length is given because the literal holds zero bytes: seven 16-bit units, the last two a
  // surrogate pair, make 14 bytes.
  EXPECT_EQ(le, std::string("A\0\xE9\0\xDD\x30\xFC\x30\xC8\x30\x3D\xD8\x00\xDE", 14));
  EXPECT_EQ(Utf8FromUtf16Bytes(le, false), text);
  EXPECT_EQ(Utf8FromUtf16Bytes(Utf16BytesFromUtf8(text, true), true), text);
  // Bytes that are no UTF-8 become U+FFFD; a lone surrogate in UTF-16 does too.
  EXPECT_EQ(Utf8FromUtf16Bytes(Utf16BytesFromUtf8("a\xFF", false), false), "a\xEF\xBF\xBD");
  // The literal is split because \xDC followed directly by b would read as one longer hex escape.
  EXPECT_EQ(Utf8FromUtf16Bytes(std::string("\x00\xDC"
                                           "b\0",
                                           4),
                               false),
            "\xEF\xBF\xBD"
            "b");
}

// A console gets the programs' output in the pieces they write it in: a character may be split
// anywhere, and the pieces together must read as the whole text does.
TEST(Utf16PieceTest, EveryCutReadsAsTheWholeText) {
  const std::string text = "A\xC3\xA9" + kPort + "\xF0\x9F\x98\x80" + "\xFF\x80" + "\xE3\x83" + "z";
  const std::string whole = Utf16BytesFromUtf8(text, false);
  const auto asBytes = [](const std::u16string& units) {
    std::string bytes;
    for (char16_t u : units) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
  };
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); ++b) {
      std::string held;
      std::u16string out = Utf16FromUtf8Piece(held, std::string_view(text).substr(0, a));
      out += Utf16FromUtf8Piece(held, std::string_view(text).substr(a, b - a));
      out += Utf16FromUtf8Piece(held, std::string_view(text).substr(b));
      EXPECT_EQ(asBytes(out), whole) << "cut at " << a << " and " << b;
      EXPECT_EQ(held, "") << "cut at " << a << " and " << b;
    }
  }
}

TEST(Utf16PieceTest, HoldsOnlyTheStartOfACharacter) {
  std::string held;
  // "ポ" (E3 83 9D) one byte at a time: nothing shows until its last byte.
  EXPECT_EQ(Utf16FromUtf8Piece(held, "a\xE3"), u"a");
  EXPECT_EQ(held, "\xE3");
  EXPECT_EQ(Utf16FromUtf8Piece(held, "\x83"), u"");
  EXPECT_EQ(Utf16FromUtf8Piece(held, "\x9D"), u"\u30DD");
  EXPECT_EQ(held, "");
  // Continuation bytes with no lead byte are no start of anything: they are not held back.
  EXPECT_EQ(Utf16FromUtf8Piece(held, "\x83\x83\x83\x83"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(held, "");
  // A started character that the next piece does not continue is a bad byte, then the text.
  EXPECT_EQ(Utf16FromUtf8Piece(held, "\xF0\x9F"), u"");
  EXPECT_EQ(Utf16FromUtf8Piece(held, "\n"), u"\uFFFD\uFFFD\n");
}

}  // namespace
