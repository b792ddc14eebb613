#pragma once
// What the library takes from the platform's C library: how the current
// locale reads a file's bytes, its multibyte conversion, and strtod in the
// "C" locale.

#include <cstddef>
#include <cwchar>

namespace tokenfile::platform {

// How the C library's wide input would read a file's bytes under the
// current locale.
enum class localeCharset {
    utf8,      // as UTF-8
    bytes,     // each byte as the character of its value
    multibyte, // by the multibyte conversion, decodeByLocale()
};

// The current locale's way, asked at each open: the host may change the
// locale between opens.
localeCharset streamCharset() noexcept;

// Decodes by the C library's multibyte conversion the character that starts
// `bytes[0, available)` (available >= 1): the count of bytes it takes, with
// its value in `value`; 0 when the bytes do not decode; -1 when they may
// start a character that the bytes after them complete. `state` is the
// conversion's, changed only when a character is decoded.
std::ptrdiff_t decodeByLocale(const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                              char32_t& value) noexcept;

// strtod in the "C" locale: the real number ladder's last rung, for the
// numbers at the ends of the range that the correctly rounded text
// conversion finds out of range.
double strtodInCLocale(const char* text) noexcept;

} // namespace tokenfile::platform
