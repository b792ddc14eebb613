// Where a token starts: the whitespace before it, from the buffer or character by character.

#include "readers/token_cursor.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"

namespace tokenfile {

const unsigned char* tokenCursor::skipBufferedSpaceRun() noexcept
{
    const unsigned char* next = m_File.next();
    const unsigned char* const limit = m_File.limit();
    textPosition position = m_Record.m_Position;
    for (; next != limit && isAsciiSpace(*next); ++next) {
        position.advance(*next);
    }
    m_Record.m_Position = position;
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

} // namespace tokenfile
