#pragma once
// Where the reading stands, and the one rule by which every reader moves it.

#include <cstddef>
#include <cstdint>

namespace tokenfile {

// The line (from 1) and the characters read on it (from 0).
struct textPosition {
    int64_t line = 1;
    int64_t column = 0;
};

// The counter rule of every reader: a line feed starts the next line at
// column 0, any other character moves one column on, so that `column` is
// the count of characters read on the line. Advances `line` and `column`
// past `count` characters of which only the last, `last`, can be a line
// feed: one character, a token taken whole from the buffer with the
// character that ends it, a run inside a token (whose `last` is
// insideToken), or a piece of a line. 64 bits do not overflow on any file
// that can be read.
// advancePosition()'s `last` for a run of characters inside a token, none
// of them a line feed.
inline constexpr std::uint32_t insideToken = 0;

[[gnu::always_inline]] inline void advancePosition(int64_t& line, int64_t& column, std::size_t count,
                                                   std::uint32_t last) noexcept
{
    if (last == '\n') {
        ++line;
        column = 0;
    } else {
        column += static_cast<int64_t>(count);
    }
}

} // namespace tokenfile
