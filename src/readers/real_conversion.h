#pragma once
// Turning real tokens into doubles.

#include <cstddef>

namespace tokenfile {

// Converts `text` (`length` narrow characters, followed by a terminator) as
// the C library's strtod does in the "C" locale: the longest leading part
// that forms a number, correctly rounded; infinity or zero beyond the range.
// Used for short texts that the fast method does not cover.
double convertDecimalText(const char* text, std::size_t length) noexcept;

// The value of a real token held as narrow text (digits, an optional '.'
// with digits, an optional 'e' or 'E' with digits), as the readers give it:
// what strtod in the "C" locale gives; 0.0 when no number leads the text.
double convertRealToken(const char* text, std::size_t length) noexcept;

} // namespace tokenfile
