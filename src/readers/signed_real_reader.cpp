// getReal: a real number as strtod reads its decimal forms: a sign, digits
// with a fraction, an exponent with a sign, or "inf", "infinity" and "nan".

#include "readers/file_info.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "readers/decimal_scanner.h"
#include "readers/real_conversion.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"

#include <cstddef>
#include <cstdint>

namespace tokenfile {

namespace {

using signedScanner = decimalScanner<realForm::signedNumber>;

// Whether a token that the buffered scan took ends as a well-formed one,
// with a digit or a point ("7."): not with an exponent mark or its sign,
// which no digit follows. '/', between them, is in no token.
inline bool endsWellFormed(unsigned char last) noexcept
{
    static_assert('.' + 1 == '/' && '/' + 1 == '0');
    return static_cast<unsigned>(last - '.') <= 11U;
}

// getReal() for a well-formed token that lies in the buffer with the
// blanks before it and the ASCII character after it; false, having taken
// no more than the blanks, for any other (the words, malformed tokens),
// which the characters' path takes from there. After its sign the token is
// scanned as getDouble's is, by the form that also takes the exponent's
// sign, with no more state: the unsigned numbers cost about what they cost
// getDouble.
[[gnu::always_inline]] inline bool takeBufferedSignedReal(tokenCursor& cursor, double* value) noexcept
{
    const unsigned char* const start = cursor.skipBufferedSpace();
    const unsigned char* const limit = cursor.limit();
    if (start == limit) {
        return false;
    }
    // A branch rather than arithmetic: the scan's loads then wait for no
    // test of the first byte.
    const unsigned char* digits = start;
    if (*start == '-' || *start == '+') {
        digits = start + 1;
    }
    // A digit or a point with a digit after it starts the mantissa; the
    // byte after the limit's end mark may be read (readAhead).
    if (digits == limit || !(isAsciiDigit(*digits) || (*digits == '.' && isAsciiDigit(digits[1])))) {
        return false;
    }
    decimalTail tail;
    decimalScanner<realForm::signedExponent> scanner(tail);
    const unsigned char* const end = scanner.takeAscii<decltype(scanner)::longRuns::counted>(digits, limit);
    if (!endsWellFormed(end[-1]) || !cursor.endsInBuffer(end)) {
        return false;
    }
    cursor.consumeToken(start, end + 1);
    const double magnitude = scanner.exact()
        ? realValue(scanner.number())
        : realTokenValue<realForm::signedNumber>(reinterpret_cast<const char*>(start),
                                                 static_cast<std::size_t>(end - start));
    // The sign read again from the buffer, where it still stands, rather
    // than kept in a register through the scan.
    *value = *start == '-' ? -magnitude : magnitude;
    return true;
}

// The message of a token that started and is malformed.
const wchar_t* flawMessage(realFlaw flaw) noexcept
{
    switch (flaw) {
    case realFlaw::signAlone: return messages::digitAfterSignExpected;
    case realFlaw::pointAlone: return messages::digitBesidePointExpected;
    case realFlaw::exponentEmpty: return messages::exponentDigitExpected;
    case realFlaw::unfinishedWord: return messages::numberWordExpected;
    case realFlaw::none:
    case realFlaw::notStarted: break;
    }
    return messages::realExpected;
}

// getReal() from the stream's characters, one at a time: any token, after
// any whitespace, in any encoding, malformed ones included.
[[gnu::noinline]] int32_t readSignedRealFromCharacters(fileInfo& record, double* value) noexcept
{
    tokenCursor cursor(record);
    wint_t c;
    if (!cursor.skipSpace(c)) {
        return 0;
    }
    decimalTail tail;
    signedScanner scanner(tail);
    while (scanner.take(c)) {
        const unsigned char* const next = cursor.next();
        cursor.consumeRun(next, scanner.continueAscii(next, cursor.limit()));
        c = cursor.nextChar();
    }
    // `c` ended the token and is consumed.
    const realFlaw flaw = scanner.flaw();
    if (flaw == realFlaw::notStarted) {
        // As getDouble: nothing taken but the character that could not
        // start a number.
        *value = 0.0;
        reportError(messages::realExpected);
        return 0;
    }
    if (flaw != realFlaw::none) {
        reportError(flawMessage(flaw)); // the value stays as it was
        return 0;
    }
    *value = scanner.signedValue(scanner.isWord() ? 0.0 : realValue(scanner.number()));
    return 1;
}

} // namespace

int32_t fileInfo::getReal(double* value) noexcept
{
    // The usual number as getDouble takes it, with its signs; anything
    // else character by character from where the blanks taken here end.
    tokenCursor cursor(*this);
    if (takeBufferedSignedReal(cursor, value)) [[likely]] {
        return 1;
    }
    return readSignedRealFromCharacters(*this, value);
}

} // namespace tokenfile
