#pragma once
// The UTF-8 codec: encoding of wide text, where POSIX wants bytes (file names
// and the trace file), and decoding of one character, for the stream.

#include <cstddef>
#include <cwchar>
#include <string>

namespace tokenfile::platform {

// Appends the bytes that `text` stands for to `out`: the UTF-8 form of each
// character, and the byte 0x80 to 0xFF itself for a lone surrogate U+DC80 to
// U+DCFF. Names are bytes on POSIX, and that is how Python's surrogateescape
// (os.fsdecode) carries the bytes of a name that is not UTF-8, so every file
// on the disk can be named. False when `text` holds another surrogate or a
// value beyond U+10FFFF.
bool appendUtf8(std::string& out, const wchar_t* text);

// Decodes the character whose UTF-8 form starts `bytes[0, available)`
// (available >= 1): its length, with its value in `value`; 0 when the bytes
// start no character (a byte that begins no sequence, an overlong form, a
// surrogate, a value beyond U+10FFFF); -1 when the first byte begins a
// sequence longer than the bytes available, whose other bytes are yet to be
// seen. With `surrogates`, the three-byte form of a surrogate is taken as
// that surrogate (the form the UTF-16 transcoder gives a lone one).
std::ptrdiff_t decodeUtf8(const unsigned char* bytes, std::size_t available, char32_t& value,
                          bool surrogates = false) noexcept;

} // namespace tokenfile::platform
