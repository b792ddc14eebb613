#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "readers/token_rules.h"

namespace tokenfile {

void fileInfo::reportReadError() noexcept
{
    // Once a read has found nothing, the stream's indicator stays set and
    // every token call fails before taking another character.
    reportError(messages::readError);
}

const unsigned char* fileInfo::skipBufferedSpaceRun() noexcept
{
    const unsigned char* next = m_File->next();
    const unsigned char* const limit = m_File->limit();
    if (next == limit || !isAsciiSpace(*next)) {
        return next;
    }
    auto line = static_cast<uint32_t>(m_Line);
    auto column = static_cast<uint32_t>(m_Column);
    for (; next != limit && isAsciiSpace(*next); ++next) {
        if (*next == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    m_Line = static_cast<int32_t>(line);
    m_Column = static_cast<int32_t>(column);
    m_File->consumeTo(next);
    return next;
}

bool fileInfo::skipSpaceSlowly(wint_t& c) noexcept
{
    for (;;) {
        if (!canRead()) {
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
