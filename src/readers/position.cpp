// Where the reading stands: the position counters for the host, and whether
// only whitespace remains, found by a look ahead that consumes nothing.

#include "readers/file_info.h"
#include "readers/token_rules.h"

#include <climits>
#include <cstddef>
#include <cwchar>

namespace tokenfile {

void fileInfo::getPosition(int64_t* line, int64_t* column) const noexcept
{
    // The column counter holds the characters read on the line; the next
    // one stands one column on.
    *line = m_Position.line;
    *column = m_Position.column + 1;
}

int32_t fileInfo::getEndOfData() noexcept
{
    inputStream& file = *m_File;
    if (file.failed()) {
        return 1; // the end, or a read error, has been met
    }
    if (file.midCharacter()) {
        return 0; // a low surrogate is still to come
    }
    // The characters after the unread bytes' start, by the token readers'
    // whitespace rule, at an offset that stays valid when a look ahead
    // moves the bytes.
    std::mbstate_t state = file.state();
    std::size_t offset = 0;
    for (;;) {
        const unsigned char* const at = file.next() + offset;
        if (at == file.limit()) {
            if (!file.lookAhead()) {
                return 1;
            }
            continue;
        }
        if (*at < 0x80) {
            if (!isAsciiSpace(*at)) {
                return 0;
            }
            ++offset;
            continue;
        }
        char32_t value = 0;
        const std::ptrdiff_t used = file.peekChar(at, state, value);
        if (used > 0) {
            // A character beyond wint_t (beyond U+FFFF on Windows) is no
            // whitespace.
            if (value > WINT_MAX || !isSpace(static_cast<wint_t>(value))) {
                return 0;
            }
            offset += static_cast<std::size_t>(used);
            continue;
        }
        // A character that the bytes after the buffer may complete; else
        // bytes that do not decode, which end the reading as a read error.
        if (used < 0 && file.lookAhead()) {
            continue;
        }
        return 1;
    }
}

} // namespace tokenfile
