/*
 * Checks SHA-256 digests against known values, then that a message fed in pieces hashes like the
 * whole. The piecewise test takes Sha256Hex as its reference, so the known values must hold first.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The FIPS 180-4 examples and the lengths around the padding's block boundary.
TEST(Sha256, KnownVectors) {
  // Padding adds at least one byte and an eight-byte length: 55 bytes still fit one 64-byte block,
  // while 64 bytes need another block for padding alone.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: a second block
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string text(200, 'x');
  Sha256 s;
  // Seven does not divide 64, so pieces straddle block boundaries: the tenth covers bytes 63 to
  // 69. The last is only 4 bytes, from 196, as substr stops at the end.
  for (std::size_t at = 0; at < text.size(); at += 7)
    s.Update(std::string_view(text).substr(at, 7));
  const auto digest = s.Finish();
  std::string hex;
  for (uint8_t b : digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  EXPECT_EQ(hex, Sha256Hex(text));
}

}  // namespace
