// Where a token starts: the whitespace before it, from the buffer or character by character.

#include "readers/token_cursor.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "platform/file_access.h"

namespace tokenfile {

const unsigned char* tokenCursor::skipBufferedSpaceRun() noexcept
{
    // The counters in locals for the run, stored once at its end.
    int64_t line = m_Record.m_Position.line;
    int64_t column = m_Record.m_Position.column;
    const unsigned char* const next = skipAsciiSpace(m_File.next(), m_File.limit(), line, column);
    m_Record.m_Position.line = line;
    m_Record.m_Position.column = column;
    m_File.consumeTo(next);
    return next;
}

bool tokenCursor::skipSpace(wint_t& c) noexcept
{
    for (;;) {
        if (m_File.failed()) {
            // Once a read has found nothing, the stream's indicator stays
            // set and every token call fails before taking another
            // character.
            reportError(messages::readError);
            return false;
        }
        // The indicators cannot change while the buffer holds bytes, so the
        // check above holds for every blank of the run taken here.
        skipBufferedSpace();
        // The next character is in the buffer, unchecked since the check
        // above; or the buffer is used up and the stream refills it.
        c = nextChar();
        if (!isSpace(c)) {
            return true;
        }
    }
}

int32_t interruptibleCall::fail() noexcept
{
    reportError(messages::readError);
    platform::leaveReadInterrupted();
    return 0;
}

} // namespace tokenfile
