#pragma once
// The UTF-8 decoder of the stream, one character at a time, and of the
// strings that hosts give as UTF-8.

#include <cstddef>
#include <cwchar>

namespace tokenfile::stream {

// Decodes the character whose UTF-8 form starts `bytes[0, available)`
// (available >= 1): its length, with its value in `value`; 0 when the bytes
// start no character (a byte that begins no sequence, an overlong form, a
// surrogate, a value beyond U+10FFFF); -1 when the first byte begins a
// sequence longer than the bytes available, whose other bytes are yet to be
// seen. With `surrogates`, the three-byte form of a surrogate is taken as
// that surrogate (the form the UTF-16 transcoder gives a lone one).
std::ptrdiff_t decodeUtf8(const unsigned char* bytes, std::size_t available, char32_t& value,
                          bool surrogates = false) noexcept;

// Writes the wide text of the UTF-8 string `text` to `out`, which has room
// for std::strlen(text) + 1 units (no more are ever needed), terminated:
// each character as decodeUtf8() takes it (a surrogate pair where wchar_t is
// 16 bits), and each byte that starts no character as the lone surrogate
// U+DC80 to U+DCFF of its value, as Python's surrogateescape takes it, so
// that platform::putNameBytes() gives the same bytes back. False when `text`
// held such a byte. No std::wstring here: its out-of-line members, made in
// our objects, clash with the C++ runtime's own in the static library.
bool widenUtf8(const char* text, wchar_t* out) noexcept;

} // namespace tokenfile::stream
