#pragma once
// The record behind a handle: the file's name, its stream and the position
// counters of the token readers.

#include "platform/input_stream.h"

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
    // The token readers' view of the stream and the counters.
    friend class tokenCursor;

    std::wstring m_FileName;
    std::unique_ptr<inputStream> m_File;
    int32_t m_Line = 1;
    int32_t m_Column = 0;
};

} // namespace tokenfile
