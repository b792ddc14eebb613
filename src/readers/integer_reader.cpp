// getInt: an unsigned decimal integer, saturated to the 32-bit range.

#include "readers/file_info.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "readers/ascii_digits.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"
#include "readers/value_array.h"

#include <cstddef>
#include <cstdint>

namespace tokenfile {

namespace {

constexpr std::uint64_t largest = INT32_MAX;

// A value beyond the 32-bit range reads as 2147483647, as the target
// platform's _wtoi gives it.
inline int32_t saturated(std::uint64_t number) noexcept
{
    return static_cast<int32_t>(number > largest ? largest : number);
}

// Adds a digit to a value read character by character. Once beyond the
// 32-bit range the value stays put, however many digits follow, so that it
// saturates instead of wrapping.
inline std::uint64_t addDigit(std::uint64_t value, unsigned digit) noexcept
{
    return value > largest ? value : value * 10 + digit;
}

// Whether the buffer holds a digit at `start`, where a number read from the
// buffer begins.
inline bool startsNumber(const tokenCursor& cursor, const unsigned char* start) noexcept
{
    return start != cursor.limit() && isAsciiDigit(*start);
}

// The one-digit shortcut: a digit followed by an ASCII byte that is no digit
// is the whole number, and its value needs no conversion step. The byte
// after the digit lies in the buffer or is the stream's end mark.
inline bool isOneDigitNumber(const unsigned char* start) noexcept
{
    return !isAsciiDigit(start[1]) && tokenCursor::endsToken(start[1]);
}

// Takes the number from `start` to `end`, with the character at `end`, which
// ends it and is consumed.
[[gnu::always_inline]] inline int32_t takeNumber(tokenCursor& cursor, const unsigned char* start,
                                                 const unsigned char* end, std::uint64_t number,
                                                 int32_t* value) noexcept
{
    cursor.consumeToken(start, end + 1);
    *value = saturated(number);
    return 1;
}

// getInt() from the stream's characters, one at a time: any number, after
// any whitespace, in any encoding.
int32_t takeIntFromCharacters(fileInfo& record, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    wint_t c;
    if (!cursor.skipSpace(c)) {
        return 0;
    }
    if (!isAsciiDigit(c)) {
        *value = 0;
        reportError(messages::digitExpected);
        return 0;
    }
    std::uint64_t number = 0;
    for (; isAsciiDigit(c); c = cursor.nextChar()) {
        number = addDigit(number, static_cast<unsigned>(c - L'0'));
        // The rest of the run that the buffer holds, from the buffer: a
        // number longer than the buffer goes on from refill to refill.
        const unsigned char* const next = cursor.next();
        cursor.consumeRun(next, takeDigitsUpTo(next, cursor.limit(), largest, number));
    }
    // The character that ends the number is consumed.
    *value = saturated(number);
    return 1;
}

// takeIntFromCharacters() as a call that a signal may end: the value is
// stored only when none did.
[[gnu::noinline]] int32_t readIntFromCharacters(fileInfo& record, int32_t* value) noexcept
{
    interruptibleCall call(record);
    // What the value holds stays there where the call stores nothing.
    int32_t number = *value;
    const int32_t result = takeIntFromCharacters(record, &number);
    if (call.interrupted()) [[unlikely]] {
        return interruptibleCall::fail();
    }
    *value = number;
    return result;
}

// getInt() from the digit at `start` in the buffer, for a number of any
// length anywhere in the buffer: a run of up to longestExactRun digits with
// an ASCII byte after it is taken from the buffer, any other number from the
// characters. The usual path comes here for sixteen digits or more and for
// the buffer's last bytes (in the portable build, for every number of more
// than one digit). Out of line, so that the usual path stays short.
[[gnu::noinline]] int32_t readAnyBufferedInt(fileInfo& record, const unsigned char* start, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    std::uint64_t number = 0;
    const unsigned char* const end = takeAsciiDigits<digitRun::integer>(start, cursor.limit(), number);
    if (!cursor.endsInBuffer(end) || end - start > longestExactRun) {
        return readIntFromCharacters(record, value);
    }
    return takeNumber(cursor, start, end, number, value);
}

// The usual number from the digit at `start` in the buffer: one that lies
// there with an ASCII byte after it, of one digit or (SSE2) of up to
// fifteen, taken in line. Gives `take(end, number)` where it ends (the byte
// after it) and its value, or `other()` for any other number, and returns
// what that gives. getInt takes a number by this step once a call, getInts
// once a value. Each way out has a `take` of its own, so that the one-digit
// number's end and value stay constants there; the callers' lambdas are
// always inlined, since inlined late they keep a subtraction for the
// token's length that the early steps fold away (one instruction more per
// getInt).
template <typename Take, typename Other>
[[gnu::always_inline]] inline int32_t takeUsualNumber(const unsigned char* start, Take take, Other other) noexcept
{
    // The steps below read ahead (the byte after a single digit, the sixteen
    // of the vector step) without testing the limit first: at the limit lies
    // the stream's end mark, which is no digit and cannot end a token, so a
    // run never passes it and a number that meets it goes the long way.
    static_assert(inputStream::readAhead >= 16 && inputStream::endMark >= 0x80);
    if (isOneDigitNumber(start)) {
        return take(start + 1, static_cast<unsigned>(*start - '0'));
    }
#if defined(TOKENFILE_SSE2)
    // Up to fifteen digits in one vector step.
    std::uint64_t number;
    const unsigned length = takeShortDigitRun(start, number);
    if (length < 16 && tokenCursor::endsToken(start[length])) [[likely]] {
        return take(start + length, number);
    }
#endif
    return other();
}

// getInt() from the digit at `start` in the buffer: the usual number in
// line; anything else out of line, each way out as the call's last step.
[[gnu::always_inline]] inline int32_t readBufferedInt(fileInfo& record, const unsigned char* start,
                                                      int32_t* value) noexcept
{
    tokenCursor cursor(record);
    return takeUsualNumber(
        start,
        [&](const unsigned char* end, std::uint64_t number)
            __attribute__((always_inline)) { return takeNumber(cursor, start, end, number, value); },
        [&]() __attribute__((always_inline)) { return readAnyBufferedInt(record, start, value); });
}

// getInts' usual step (see readHeldValues): the usual number at `start`, a
// byte in the buffer, given to `take` with the end past the character that
// ends it; false for a byte that is no digit or any other number.
struct usualInt {
    template <typename Take>
    [[gnu::always_inline]] static bool take(const unsigned char* start, Take take) noexcept
    {
        if (!isAsciiDigit(*start)) {
            return false;
        }
        return takeUsualNumber(
                   start,
                   [&](const unsigned char* end, std::uint64_t number) __attribute__((always_inline)) {
                       take(end + 1, saturated(number));
                       return 1;
                   },
                   []() __attribute__((always_inline)) { return 0; })
            != 0;
    }
};

// getInt() from blanks, from a byte that is no digit or from an empty
// buffer: the blanks the buffer holds taken, the rest as usual.
[[gnu::noinline]] int32_t readIntAfterBlanks(fileInfo& record, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    const unsigned char* const start = cursor.skipBufferedSpace();
    if (!startsNumber(cursor, start)) {
        return readIntFromCharacters(record, value);
    }
    return readBufferedInt(record, start, value);
}

} // namespace

int32_t fileInfo::getInt(int32_t* value) noexcept
{
    tokenCursor cursor(*this);
    const unsigned char* const start = cursor.next();
    if (startsNumber(cursor, start)) [[likely]] {
        return readBufferedInt(*this, start, value);
    }
    return readIntAfterBlanks(*this, value);
}

int32_t fileInfo::getInts(int32_t* values, int32_t count, int32_t* stored) noexcept
{
    return readHeldValues<int32_t, usualInt, &fileInfo::getInt>(*this, values, count, stored);
}

} // namespace tokenfile
