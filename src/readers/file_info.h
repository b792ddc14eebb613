#pragma once
// The record behind a handle: the file's name, its stream and the position
// counters of the token readers.

#include "stream/input_stream.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

namespace tokenfile {

// The token readers' counter rule: a line feed starts the next line at
// column 0, any other character moves one column on. Advances `line` and
// `column` past `count` characters (at least one) of which only the last,
// `last`, can be a line feed: one character, a token taken whole from the
// buffer with the character that ends it, or a run inside a token, whose
// `last` is insideToken. The counters wrap instead of overflowing on files
// beyond 2^31 characters.
// advancePosition()'s `last` for a run of characters inside a token, none
// of them a line feed.
inline constexpr std::uint32_t insideToken = 0;

[[gnu::always_inline]] inline void advancePosition(int32_t& line, int32_t& column, std::uint32_t count,
                                                   std::uint32_t last) noexcept
{
    if (last == '\n') {
        line = static_cast<int32_t>(static_cast<std::uint32_t>(line) + 1U);
        column = 0;
    } else {
        column = static_cast<int32_t>(static_cast<std::uint32_t>(column) + count);
    }
}

class fileInfo {
public:
    // Takes ownership of `file`. May throw std::bad_alloc while copying the
    // name, in which case `file` is closed.
    fileInfo(const wchar_t* fileName, std::unique_ptr<inputStream> file);
    ~fileInfo();
    fileInfo(const fileInfo&) = delete;
    fileInfo& operator=(const fileInfo&) = delete;

    // The readers; each returns 1 or 0 as the exported call does. The
    // exported call has tested the trace switch already: getLine() writes no
    // trace lines, getTracedLine() writes the line reader's.
    int32_t getLine(wchar_t* buffer, int32_t size) noexcept;
    int32_t getTracedLine(wchar_t* buffer, int32_t size) noexcept;
    int32_t getInt(int32_t* value) noexcept;
    int32_t getDouble(double* value) noexcept;

    // Takes one character for the token readers and advances the counters.
    wint_t nextChar() noexcept
    {
        const wint_t c = m_File->getChar();
        advancePosition(m_Line, m_Column, 1, c);
        return c;
    }

    int32_t line() const noexcept { return m_Line; }
    int32_t column() const noexcept { return m_Column; }

private:
    // The token readers' view of the stream and the counters.
    friend class tokenCursor;
    friend class interruptibleCall;

    std::wstring m_FileName;
    std::unique_ptr<inputStream> m_File;
    int32_t m_Line = 1;
    int32_t m_Column = 0;
};

} // namespace tokenfile
