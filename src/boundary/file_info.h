#pragma once
// The record behind a handle: the file's name, its stream and the position
// counters of the token readers.

#include "text/input_stream.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

namespace tokenfile {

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
        if (c == L'\n') {
            m_Line = static_cast<int32_t>(static_cast<uint32_t>(m_Line) + 1U);
            m_Column = 0;
        } else {
            // Counters wrap instead of overflowing on files beyond 2^31
            // characters.
            m_Column = static_cast<int32_t>(static_cast<uint32_t>(m_Column) + 1U);
        }
        return c;
    }

    const std::wstring& fileName() const noexcept { return m_FileName; }
    int32_t line() const noexcept { return m_Line; }
    int32_t column() const noexcept { return m_Column; }

private:
    // True when the token readers may take another character; records the
    // read error otherwise.
    bool canRead() noexcept
    {
        if (!m_File->failed()) [[likely]] {
            return true;
        }
        reportReadError();
        return false;
    }
    void reportReadError() noexcept;

    // Skips whitespace, checking the stream before each character as the
    // token rules say, and takes the first other character into `c`. False,
    // with the read error recorded, when the stream's indicator stops it.
    bool skipSpace(wint_t& c) noexcept
    {
        // Most tokens start right away: their separator was consumed with
        // the token before. No indicator can be set while the buffer holds
        // bytes, so this needs no check of its own.
        const unsigned char* next = m_File->next();
        if (next != m_File->limit() && *next < 0x80 && *next != ' ' && *next - 9U >= 5U) [[likely]] {
            c = *next;
            m_Column = static_cast<int32_t>(static_cast<uint32_t>(m_Column) + 1U);
            m_File->consumeTo(next + 1);
            return true;
        }
        return skipSpaceSlowly(c);
    }
    bool skipSpaceSlowly(wint_t& c) noexcept;

    // Skips the ASCII whitespace at the front of the buffer as skipSpace()
    // would (no indicator can be set while the buffer holds bytes); where
    // the buffer goes on.
    const unsigned char* skipBufferedSpace() noexcept
    {
        const unsigned char* next = m_File->next();
        if (next != m_File->limit() && *next - 9U >= 5U && *next != ' ') [[likely]] {
            return next; // most tokens start right away
        }
        return skipBufferedSpaceRun();
    }
    const unsigned char* skipBufferedSpaceRun() noexcept;

    // getDouble() for a token that lies in the buffer with the blanks before
    // it and the ASCII character after it; false, having taken no more than
    // the blanks, for any other.
    bool takeBufferedReal(double* value) noexcept;
    // The same for getInt().
    bool takeBufferedInt(int32_t* value) noexcept;

    // Takes the bytes before `end` from the stream's buffer: the rest of a
    // token and the ASCII character that ended it, so only the last byte can
    // be a line feed. Advances the counters as nextChar() would.
    void takeTokenEnd(const unsigned char* end) noexcept
    {
        const unsigned char* first = m_File->next();
        if (end[-1] == '\n') {
            m_Line = static_cast<int32_t>(static_cast<uint32_t>(m_Line) + 1U);
            m_Column = 0;
        } else {
            m_Column = static_cast<int32_t>(static_cast<uint32_t>(m_Column) + static_cast<uint32_t>(end - first));
        }
        m_File->consumeTo(end);
    }

    std::wstring m_FileName;
    std::unique_ptr<inputStream> m_File;
    int32_t m_Line = 1;
    int32_t m_Column = 0;
};

} // namespace tokenfile
