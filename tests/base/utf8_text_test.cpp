/*
 * Checks that text cut to a byte limit keeps whole UTF-8 characters, and that text survives the
 * way to UTF-16 bytes and back. The conversions also serve the cutting test: half a character
 * would come back as U+FFFD, so an unchanged round trip shows a whole cut. The bool argument picks
 * the byte order, false for little-endian.
 */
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

}  // namespace
