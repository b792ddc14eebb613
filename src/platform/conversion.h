#pragma once
// The locale-dependent decoding and number conversion that the library takes
// from the platform's C library.

#include <cstddef>
#include <cwchar>

namespace tokenfile::platform {

enum class charset {
    utf8,           // decode UTF-8 ourselves
    utf8Surrogates, // UTF-8 made from UTF-16 units: surrogates stand for themselves
    bytes,          // every byte is the character of the same value
    locale,         // the C library's multibyte conversion under the current locale
};

// How a stream opened now should decode the bytes it reads.
charset streamCharset() noexcept;

// Decodes by `mode` (any but bytes) the character that starts
// `bytes[0, available)` (available >= 1): the count of bytes it takes, with
// its value in `value`; 0 when the bytes do not decode; -1 when they may
// start a character that the bytes after them complete. `state` is the
// multibyte conversion's, changed only when a character is decoded.
std::ptrdiff_t decodeChar(charset mode, const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                          char32_t& value) noexcept;

// decodeChar() by the C library's multibyte conversion.
std::ptrdiff_t decodeByLocale(const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                              char32_t& value) noexcept;

// The value that the C library's integer conversion gives the non-ASCII digit
// `c`, or -1 when the conversion does not take it.
int digitValue(wint_t c) noexcept;

// strtod in the "C" locale: the real number ladder's last rung, for the
// numbers at the ends of the range that the correctly rounded text
// conversion finds out of range.
double strtodInCLocale(const char* text) noexcept;

} // namespace tokenfile::platform
