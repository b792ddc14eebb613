// getDouble: an unsigned real number with optional fraction and exponent.

#include "readers/file_info.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "readers/decimal_scanner.h"
#include "readers/real_conversion.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"

#include <cstdint>

namespace tokenfile {

namespace {

// getDouble() for a token that lies in the buffer with the blanks before it
// and the ASCII character after it; false, having taken no more than the
// blanks, for any other.
[[gnu::always_inline]] inline bool takeBufferedReal(tokenCursor& cursor, double* value) noexcept
{
    const unsigned char* const start = cursor.skipBufferedSpace();
    const unsigned char* const limit = cursor.limit();
    if (start == limit || !(isAsciiDigit(*start) || *start == '.')) {
        return false;
    }
    // Digits past the 19th are only counted here: the rare token with
    // more is read again from its text, which stays in the buffer until the
    // stream next reads.
    decimalTail tail;
    decimalScanner scanner(tail);
    const unsigned char* const end = scanner.takeAscii<decimalScanner<>::longRuns::counted>(start, limit);
    if (!cursor.endsInBuffer(end)) {
        return false;
    }
    cursor.consumeToken(start, end + 1);
    *value = scanner.exact()
        ? realValue(scanner.number())
        : realTokenValue(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
    return true;
}

// getDouble() from the stream's characters, one at a time: any number, after
// any whitespace, in any encoding.
int32_t takeRealFromCharacters(fileInfo& record, double* value) noexcept
{
    tokenCursor cursor(record);
    wint_t c;
    if (!cursor.skipSpace(c)) {
        return 0;
    }
    decimalTail tail;
    decimalScanner scanner(tail);
    while (scanner.take(c)) {
        // What the buffer holds of the token after `c`, in runs: a token
        // longer than the buffer goes on from one refill to the next.
        const unsigned char* const next = cursor.next();
        cursor.consumeRun(next, scanner.continueAscii(next, cursor.limit()));
        c = cursor.nextChar();
    }
    // `c` ended the token and is consumed.
    if (scanner.empty()) {
        *value = 0.0;
        reportError(messages::digitOrPointExpected);
        return 0;
    }
    *value = realValue(scanner.number());
    return 1;
}

// takeRealFromCharacters() as a call that a signal may end: the value is
// stored only when none did.
[[gnu::noinline]] int32_t readRealFromCharacters(fileInfo& record, double* value) noexcept
{
    interruptibleCall call(record);
    // What the value holds stays there where the call stores nothing.
    double number = *value;
    const int32_t result = takeRealFromCharacters(record, &number);
    if (call.interrupted()) [[unlikely]] {
        return interruptibleCall::fail();
    }
    *value = number;
    return result;
}

} // namespace

int32_t fileInfo::getDouble(double* value) noexcept
{
    // The usual number: the blanks before it, all of it and an ASCII
    // character after it in the buffer, in ASCII. Anything else is read
    // character by character, from wherever the blanks taken here end.
    tokenCursor cursor(*this);
    if (takeBufferedReal(cursor, value)) [[likely]] {
        return 1;
    }
    return readRealFromCharacters(*this, value);
}

} // namespace tokenfile
