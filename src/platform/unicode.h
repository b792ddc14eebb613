#pragma once
// Code points as every floor writes them: the surrogates of UTF-16 and the
// UTF-8 form, each rule once. It lies at the bottom because the system's own
// text takes it too: names and the trace file are UTF-8 bytes on POSIX.

#include <cstddef>
#include <string>

namespace tokenfile::platform {

inline constexpr bool isHighSurrogate(char32_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline constexpr bool isLowSurrogate(char32_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

inline constexpr bool isSurrogate(char32_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The character beyond U+FFFF that a high and a low surrogate stand for.
inline constexpr char32_t fromSurrogates(char32_t high, char32_t low) noexcept
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The two halves of a character beyond U+FFFF.
inline constexpr char32_t highSurrogateOf(char32_t c) noexcept
{
    return 0xD800 + ((c - 0x10000) >> 10);
}

inline constexpr char32_t lowSurrogateOf(char32_t c) noexcept
{
    return 0xDC00 + ((c - 0x10000) & 0x3FF);
}

// The length of the UTF-8 form of `value` (at most U+10FFFF).
inline constexpr std::size_t utf8Length(char32_t value) noexcept
{
    return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of `value` (at most U+10FFFF; a surrogate takes the
// three-byte form of its own value) at `out`: its length.
inline std::size_t putUtf8(unsigned char* out, char32_t value) noexcept
{
    if (value < 0x80) {
        out[0] = static_cast<unsigned char>(value);
        return 1;
    }
    if (value < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (value >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (value >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (value >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    return 4;
}

// One character of wide text at `text`, which moves past it: a high and a
// low surrogate in a row are one character where wchar_t is 16 bits; any
// other unit stands for itself.
inline char32_t takeWideChar(const wchar_t*& text) noexcept
{
    const auto c = static_cast<char32_t>(*text++);
    if (sizeof(wchar_t) == 2 && isHighSurrogate(c) && isLowSurrogate(static_cast<char32_t>(*text))) {
        return fromSurrogates(c, static_cast<char32_t>(*text++));
    }
    return c;
}

// The bytes that the character `c` of wide text stands for, at `out` (room
// for four): the UTF-8 form of a character, and the byte 0x80 to 0xFF itself
// for a lone surrogate U+DC80 to U+DCFF. Names are bytes on POSIX, and that
// is how Python's surrogateescape (os.fsdecode) carries the bytes of a name
// that is not UTF-8, so every file on the disk can be named. 0 for another
// surrogate or a value beyond U+10FFFF, which no bytes stand for.
inline std::size_t putNameBytes(unsigned char* out, char32_t c) noexcept
{
    if (c >= 0xDC80 && c <= 0xDCFF) {
        out[0] = static_cast<unsigned char>(c - 0xDC00); // an escaped byte
        return 1;
    }
    if (isSurrogate(c) || c > 0x10FFFF) {
        return 0;
    }
    return putUtf8(out, c);
}

// Appends the bytes that `text` stands for to `out`, each character's by
// putNameBytes(). False when `text` holds a character that no bytes stand
// for. May throw std::bad_alloc.
bool appendUtf8(std::string& out, const wchar_t* text);

} // namespace tokenfile::platform
