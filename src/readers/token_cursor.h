#pragma once
// Where a token reader stands in a record's stream. It takes characters one
// at a time through fileInfo::nextChar, or, for the usual tokens, whole runs
// straight from the stream's buffer, keeping the line and column counters as
// nextChar would.

#include "readers/file_info.h"
#include "readers/token_rules.h"
#include "stream/input_stream.h"

#include <cstdint>
#include <cwchar>

namespace tokenfile {

// Skips the ASCII whitespace from `next` on, up to `limit`, moving the
// counters past it by the record's rule; where the run ends. The one blank
// run of the buffered paths, whether the cursor lies in the record or in
// locals.
[[gnu::always_inline]] inline const unsigned char* skipAsciiSpace(const unsigned char* next, const unsigned char* limit,
                                                                  int64_t& line, int64_t& column) noexcept
{
    for (; next != limit && isAsciiSpace(*next); ++next) {
        advancePosition(line, column, 1, *next);
    }
    return next;
}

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

    // Whether a token read the ASCII way up to `end` is whole: the byte at
    // `end` lies in the buffer and is ASCII, so it ends the token. At the
    // limit, or at a byte of 0x80 or more, which may begin a character that
    // continues the token, the token may go on past what the buffer shows.
    bool endsInBuffer(const unsigned char* end) const noexcept { return end != limit() && endsToken(*end); }

    // endsInBuffer() for an `end` known to lie in the buffer.
    static bool endsToken(unsigned char byte) noexcept { return byte < 0x80; }

    // Consumes the bytes from `start`, where the unread bytes begin, to
    // `end`: a token that lies in the buffer and the ASCII character that
    // ends it (consumed as the token rules say), so that only the last of
    // them can be a line feed. Advances the counters as nextChar() would.
    void consumeToken(const unsigned char* start, const unsigned char* end) noexcept
    {
        advancePosition(m_Record.m_Position.line, m_Record.m_Position.column, static_cast<std::size_t>(end - start),
                        end[-1]);
        m_File.consumeTo(end);
    }

    // Consumes the bytes from `start`, where the unread bytes begin, to
    // `end`: characters inside a token, so no line feed among them.
    // Advances the counters as nextChar() would.
    void consumeRun(const unsigned char* start, const unsigned char* end) noexcept
    {
        advancePosition(m_Record.m_Position.line, m_Record.m_Position.column, static_cast<std::size_t>(end - start),
                        insideToken);
        m_File.consumeTo(end);
    }

private:
    const unsigned char* skipBufferedSpaceRun() noexcept;

    fileInfo& m_Record;
    inputStream& m_File;
};

// The cursor of a loop over many tokens, held in locals from one token to
// the next: the record's counters and the stream's place are loaded once
// and written back by store(), before any step that reads them from the
// record (a single reader's call) and at the loop's end. Kept in registers,
// the place of the next token waits for no store to the stream and no load
// back. Its members move the counters as tokenCursor's do, by the same rule.
class heldCursor {
public:
    explicit heldCursor(fileInfo& record) noexcept
        : m_Record(record), m_File(*record.m_File), m_Next(m_File.next()), m_Limit(m_File.limit()),
          m_Line(record.m_Position.line), m_Column(record.m_Position.column), m_Width(record.m_TokenWidth),
          m_LastWidth(m_Width), m_Same(m_Width != 0 ? widthKept : 0)
    {
    }

    const unsigned char* next() const noexcept { return m_Next; }
    const unsigned char* limit() const noexcept { return m_Limit; }

    // tokenCursor::consumeToken() in the locals. Where the next token
    // starts is taken from the width the tokens before it kept: a number's
    // end comes from its digits, loaded from its start, so each token's
    // place would wait for the load and the digit test of the one before
    // it, a chain that bounds the whole loop. Once widthKept tokens in a row
    // have had one width, the next place is the start plus that width,
    // known before this token's digits are, and a branch checks it: the
    // processor predicts the branch and runs ahead. The first token of
    // another width ends that until widthKept in a row have one width
    // again, so that on widths that vary (even between two, as nine and
    // ten digits do) the branch is rarely taken and rarely mispredicted,
    // and the place comes from the end, with no branch on the width.
    void consumeToken(const unsigned char* start, const unsigned char* end) noexcept
    {
        const auto width = static_cast<std::size_t>(end - start);
        advancePosition(m_Line, m_Column, width, end[-1]);
        if (width == m_Width) [[likely]] {
            m_Next = start + unknownToCompiler(m_Width);
        } else {
            // By masks, not branches, which the widths would mispredict.
            m_Same = (m_Same + 1) & allOrNone(width == m_LastWidth);
            m_Width = width & allOrNone(m_Same >= widthKept);
            m_LastWidth = width;
            m_Next = end;
        }
    }

    // The ASCII whitespace at next(), taken as tokenCursor::skipBufferedSpace()
    // takes it.
    void skipBufferedSpace() noexcept { m_Next = skipAsciiSpace(m_Next, m_Limit, m_Line, m_Column); }

    // Writes the place and the counters back to the stream and the record.
    void store() noexcept
    {
        m_Record.m_Position.line = m_Line;
        m_Record.m_Position.column = m_Column;
        m_Record.m_TokenWidth = m_Width;
        m_File.consumeTo(m_Next);
    }

private:
    // All bits set when `condition` holds, none when it does not.
    static std::size_t allOrNone(bool condition) noexcept { return 0 - static_cast<std::size_t>(condition); }

    // `value`, which the compiler may no longer take to equal anything it
    // was compared with: otherwise it would take the width just computed,
    // or a conditional move on it, and so bring back the wait for the load.
    static std::size_t unknownToCompiler(std::size_t value) noexcept
    {
        asm("" : "+r"(value));
        return value;
    }

    fileInfo& m_Record;
    inputStream& m_File;
    const unsigned char* m_Next;
    const unsigned char* m_Limit;
    int64_t m_Line;
    int64_t m_Column;
    // How many tokens in a row, after the first, must have one width before
    // the next place is taken from it.
    static constexpr std::size_t widthKept = 8;

    // The width that the last tokens kept (0: none, and the record's, from
    // the last array call, to begin with), the last token's, and how many
    // before it had that width too.
    std::size_t m_Width;
    std::size_t m_LastWidth;
    std::size_t m_Same;
};

// A token reader's call that a signal may end (see inputStream::pin()),
// made where the call starts to take characters one at a time: it pins the
// stream there and keeps the counters. interrupted(), at the call's end,
// says whether an interrupted read ended it, the stream and the counters
// then back where they were, so that the next call reads the same token.
class interruptibleCall {
public:
    explicit interruptibleCall(fileInfo& record) noexcept : m_Record(record), m_Position(record.m_Position)
    {
        m_Record.m_File->pin();
    }

    bool interrupted() noexcept
    {
        if (!m_Record.m_File->unpin()) {
            return false;
        }
        m_Record.m_Position = m_Position;
        return true;
    }

    // The interrupted call's failure: a read error, with the system's
    // code of an interrupted call; 0, the call's result.
    static int32_t fail() noexcept;

private:
    fileInfo& m_Record;
    textPosition m_Position;
};

} // namespace tokenfile
