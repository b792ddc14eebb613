#pragma once
// Character classes of the token readers: ASCII is decided inline; a space
// beyond ASCII by the C library's wide classification under the current
// locale. Digits are ASCII only, on every platform: the Windows runtime's
// iswdigit would take hundreds more, which its conversion reads as values.

#include <cwchar>
#include <cwctype>

namespace tokenfile {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool isAsciiSpace(unsigned c) noexcept
{
    return c == ' ' || c - '\t' < 5U;
}

inline bool isSpace(wint_t c) noexcept
{
    if (c < 0x80) {
        return isAsciiSpace(c);
    }
    return c != WEOF && std::iswspace(c) != 0;
}

inline bool isAsciiDigit(wint_t c) noexcept
{
    return static_cast<unsigned>(c) - L'0' < 10U;
}

} // namespace tokenfile
