#pragma once
// Where a token reader stands in a record's stream. It takes characters one
// at a time through fileInfo::nextChar, or, for the usual tokens, whole runs
// straight from the stream's buffer, keeping the line and column counters as
// nextChar would.

#include "boundary/file_info.h"
#include "readers/token_rules.h"
#include "platform/input_stream.h"

#include <cstdint>
#include <cwchar>

namespace tokenfile {

class tokenCursor {
public:
    explicit tokenCursor(fileInfo& record) noexcept : m_Record(record), m_File(*record.m_File) {}

    wint_t nextChar() noexcept { return m_Record.nextChar(); }

    // Skips whitespace, checking the stream before each character as the
    // token rules say, and takes the first other character into `c`. False,
    // with the read error recorded, when the stream's indicator stops it.
    // The readers come here after skipBufferedSpace(), so whatever ASCII
    // whitespace the buffer held is gone already.
    bool skipSpace(wint_t& c) noexcept;

    // Skips the ASCII whitespace at the front of the buffer as skipSpace()
    // would (no indicator can be set while the buffer holds bytes); where
    // the buffer goes on.
    const unsigned char* skipBufferedSpace() noexcept
    {
        const unsigned char* next = m_File.next();
        if (next != m_File.limit() && !isAsciiSpace(*next)) [[likely]] {
            return next; // most tokens start right away
        }
        return skipBufferedSpaceRun();
    }

    // The buffered bytes not yet read run from next() to limit(). Most
    // tokens start right at next(), where the character that ended the
    // token before left off, so a byte that can start the token is all the
    // readers' usual path tests there; blanks and the rest go out of line.
    const unsigned char* next() const noexcept { return m_File.next(); }

    const unsigned char* limit() const noexcept { return m_File.limit(); }

    // Takes the bytes before `end` from the stream's buffer: the rest of a
    // token and the ASCII character that ended it, so only the last byte can
    // be a line feed. Advances the counters as nextChar() would.
    void takeTokenEnd(const unsigned char* end) noexcept
    {
        if (end[-1] == '\n') {
            m_Record.m_Line = static_cast<int32_t>(static_cast<uint32_t>(m_Record.m_Line) + 1U);
            m_Record.m_Column = 0;
        } else {
            advanceColumn(static_cast<uint32_t>(end - m_File.next()));
        }
        m_File.consumeTo(end);
    }

private:
    // Counters wrap instead of overflowing on files beyond 2^31 characters.
    void advanceColumn(uint32_t count) noexcept
    {
        m_Record.m_Column = static_cast<int32_t>(static_cast<uint32_t>(m_Record.m_Column) + count);
    }

    const unsigned char* skipBufferedSpaceRun() noexcept;

    fileInfo& m_Record;
    inputStream& m_File;
};

} // namespace tokenfile
