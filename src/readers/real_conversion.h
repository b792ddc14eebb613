#pragma once
// Turning the real reader's token into a double.

#include <cstddef>

namespace tokenfile {

// Converts `text` (`length` narrow characters, followed by a terminator) as
// the C library's strtod does in the "C" locale: the longest leading part
// that forms a number, correctly rounded; infinity or zero beyond the range;
// 0.0 when no number leads the text. The text is the real reader's token:
// digits, an optional '.' with digits, an optional 'e' or 'E' with digits.
double convertRealToken(const char* text, std::size_t length) noexcept;


} // namespace tokenfile
