#pragma once

#include <cstddef>
#include <string>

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

// Whether `text` is UTF-8 throughout (overlong forms, surrogates and cut-off sequences are not).
bool IsValidUtf8(const std::string& text);
