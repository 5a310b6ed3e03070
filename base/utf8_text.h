#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts of this system are UTF-8. These cut them to a buffer size without splitting a character,
// and cross to and from UTF-16 (the encoding of Windows tools' "Unicode" files).

// `text` cut to at most `maxBytes` bytes at a character boundary: a UTF-8 sequence that would
// not fit whole is left out whole. Bytes that are no UTF-8 at all count one each.
std::string CutUtf8(std::string text, std::size_t maxBytes);

// UTF-16 code units (two bytes each, low byte first when `bigEndian` is false) as UTF-8. An
// unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
std::string Utf8FromUtf16Bytes(const std::string& bytes, bool bigEndian);

// UTF-8 as UTF-16 bytes in the given byte order, without a byte-order mark. A byte that starts
// no valid UTF-8 sequence becomes U+FFFD.
std::string Utf16BytesFromUtf8(const std::string& utf8, bool bigEndian);

// UTF-8 that comes in pieces (the writes of a console program) as UTF-16 code units. A character
// whose bytes are split between two pieces is held back in `held` until the next piece brings
// its last bytes, so it is neither lost nor shown as two wrong characters; a byte that starts no
// valid UTF-8 sequence becomes U+FFFD as in Utf16BytesFromUtf8.
std::u16string Utf16FromUtf8Piece(std::string& held, std::string_view piece);

// Whether `text` is UTF-8 throughout (overlong forms, surrogates and cut-off sequences are not).
bool IsValidUtf8(const std::string& text);
