#pragma once
// Character classes of the token readers: ASCII is decided inline, anything
// else by the C library's wide classification under the current locale.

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

inline bool isDigit(wint_t c) noexcept
{
    if (c < 0x80) {
        return isAsciiDigit(c);
    }
    return c != WEOF && std::iswdigit(c) != 0;
}

} // namespace tokenfile
