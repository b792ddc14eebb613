#pragma once
// Well-formed UTF-8 as the platform's wide text, and text back as UTF-8, for
// fixture names and texts: written from the standard's tables, apart from
// the library's own codec.

#include <string>
#include <string_view>

namespace tokenfile::testing {

// UTF-16 on Windows, UTF-32 elsewhere. The input is trusted: the tests write
// it.
std::wstring wideFromUtf8(std::string_view text);

// The UTF-8 form of `c`; a surrogate takes the three-byte form of its own
// value, which UTF-8 leaves out (for the tests of bytes that do not decode).
std::string utf8Of(char32_t c);

// UTF-16 text (wchar_t's on Windows; a pair is one character) as UTF-8.
std::string utf8FromUtf16(std::u16string_view text);
std::string utf8FromWide(std::wstring_view text);

} // namespace tokenfile::testing
