#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "readers/decimal_scanner.h"
#include "readers/token_rules.h"

#include <cstdint>

namespace tokenfile {

[[gnu::always_inline]] inline bool fileInfo::takeBufferedReal(double* value) noexcept
{
    const unsigned char* const start = skipBufferedSpace();
    const unsigned char* const limit = m_File->limit();
    if (start == limit || !(isAsciiDigit(*start) || *start == '.')) {
        return false;
    }
    decimalTail tail;
    decimalScanner scanner(tail);
    const unsigned char* const end = scanner.takeAscii(start, limit);
    if (end == limit || *end >= 0x80) {
        return false; // the token may go on past what the buffer shows
    }
    takeTokenEnd(end + 1); // the character that ends the token is consumed
    *value = scanner.value();
    return true;
}

int32_t fileInfo::getDouble(double* value) noexcept
{
    // The usual number: the blanks before it, all of it and an ASCII
    // character after it in the buffer, in ASCII. Anything else is read
    // character by character, from wherever the blanks taken here end.
    if (takeBufferedReal(value)) {
        return 1;
    }

    wint_t c;
    if (!skipSpace(c)) {
        return 0;
    }
    decimalTail tail;
    decimalScanner scanner(tail);
    while (scanner.take(c)) {
        c = nextChar();
    }
    // `c` ended the token and is consumed.
    if (scanner.empty()) {
        *value = 0.0;
        reportError(messages::digitOrPointExpected);
        return 0;
    }
    *value = scanner.value();
    return 1;
}

} // namespace tokenfile
