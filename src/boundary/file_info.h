#pragma once
// The record behind a handle: the file's name, its stream and the position
// counters of the token readers.

#include "platform/input_stream.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

namespace tokenfile {

// The token readers' line and column. A line feed starts the next line at
// column 0, any other character moves one column on. The counters wrap as
// unsigned 32-bit numbers instead of overflowing on files beyond 2^32
// characters.
struct textPosition {
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    // Past `count` characters (at least one) of which only the last, `last`,
    // can be a line feed: one character, or a token taken whole from the
    // buffer with the character that ends it.
    [[gnu::always_inline]] void advance(std::uint32_t count, std::uint32_t last) noexcept
    {
        if (last == '\n') {
            ++line;
            column = 0;
        } else {
            column += count;
        }
    }

    // Past the character `c`.
    [[gnu::always_inline]] void advance(std::uint32_t c) noexcept { advance(1, c); }
};

class fileInfo {
public:
    // Takes ownership of `file`. May throw std::bad_alloc while copying the
    // name, in which case `file` is closed.
    fileInfo(const wchar_t* fileName, std::unique_ptr<inputStream> file);
    ~fileInfo();
    fileInfo(const fileInfo&) = delete;
    fileInfo& operator=(const fileInfo&) = delete;

    // The readers; each returns 1 or 0 as the exported call does.
    int32_t getLine(wchar_t* buffer, int32_t size) noexcept;
    int32_t getInt(int32_t* value) noexcept;
    int32_t getDouble(double* value) noexcept;

    // Takes one character for the token readers and advances the counters.
    wint_t nextChar() noexcept
    {
        const wint_t c = m_File->getChar();
        m_Position.advance(c);
        return c;
    }

    int32_t line() const noexcept { return static_cast<int32_t>(m_Position.line); }
    int32_t column() const noexcept { return static_cast<int32_t>(m_Position.column); }

private:
    // The token readers' view of the stream and the counters.
    friend class tokenCursor;

    std::wstring m_FileName;
    std::unique_ptr<inputStream> m_File;
    textPosition m_Position;
};

} // namespace tokenfile
