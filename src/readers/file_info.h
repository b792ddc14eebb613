#pragma once
// The record behind a handle: the file's name, its stream and the position
// counters of the token readers.

#include "platform/cache_lines.h"
#include "stream/input_stream.h"
#include "stream/text_position.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <new>

namespace tokenfile {

class fileInfo {
public:
    // Takes ownership of `file`; `fileName` goes only to the trace.
    fileInfo(const wchar_t* fileName, std::unique_ptr<inputStream> file) noexcept;
    ~fileInfo();
    fileInfo(const fileInfo&) = delete;
    fileInfo& operator=(const fileInfo&) = delete;

    // A record lies on cache lines of its own: the heap may put beside it
    // what another thread writes (another record, the bitmap an open
    // changes). The last one closed is kept for the next open. Throws
    // std::bad_alloc.
    static void* operator new(std::size_t bytes)
    {
        if (void* record = spareRecord.take(bytes)) {
            return record;
        }
        throw std::bad_alloc();
    }
    static void operator delete(void* record) noexcept { spareRecord.giveBack(record); }

    // The readers; each returns 1 or 0 as the exported call does. The
    // exported call has tested the trace switch already: getLine() writes no
    // trace lines, getTracedLine() writes the line reader's.
    int32_t getLine(wchar_t* buffer, int32_t size) noexcept;
    int32_t getTracedLine(wchar_t* buffer, int32_t size) noexcept;
    // getLine() in UTF-8 bytes; a size too small for the next character
    // fails with a message.
    int32_t getLineUtf8(char* buffer, int32_t size) noexcept;
    int32_t getTracedLineUtf8(char* buffer, int32_t size) noexcept;
    int32_t getInt(int32_t* value) noexcept;
    int32_t getDouble(double* value) noexcept;
    // The signed readers: each reads one token after the handle check, as
    // getInt() and getDouble() do, and a loop over values may call them
    // one after the other on the same record.
    int32_t getReal(double* value) noexcept;
    int32_t getInt64(int64_t* value) noexcept;
    // The array readers: `count` calls of the single reader in a row, into
    // values[0] onwards, stopping at the first that fails; the number
    // stored in `*stored`; 1 when all were read (see value_array.h). The
    // arguments are checked by the caller.
    int32_t getInts(int32_t* values, int32_t count, int32_t* stored) noexcept;
    int32_t getInt64s(int64_t* values, int32_t count, int32_t* stored) noexcept;
    // Where the next call reads: line and column from 1. Never fails.
    void getPosition(int64_t* line, int64_t* column) const noexcept;
    // 1 when only whitespace remains before the end of the file (or a read
    // error), else 0; consumes nothing.
    int32_t getEndOfData() noexcept;

    // Takes one character for the token readers and advances the counters.
    wint_t nextChar() noexcept
    {
        const wint_t c = m_File->getChar();
        advancePosition(m_Position.line, m_Position.column, 1, c);
        return c;
    }

    int64_t line() const noexcept { return m_Position.line; }
    int64_t column() const noexcept { return m_Position.column; }

private:
    static platform::spareLines spareRecord;

    // The token readers' view of the stream and the counters.
    friend class tokenCursor;
    friend class heldCursor;
    friend class interruptibleCall;

    // Layout: the reading calls take m_File and the counters, which lie on
    // the record's first line with the array loops' width (32 bytes in
    // all); a field the readers use goes there too, one they do not after
    // it.
    std::unique_ptr<inputStream> m_File;
    textPosition m_Position;
    // The width the array loops' tokens keep, 0 for none (see heldCursor),
    // from one array call to the next.
    std::size_t m_TokenWidth = 0;
};

} // namespace tokenfile
