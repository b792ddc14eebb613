#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "platform/conversion.h"
#include "readers/ascii_digits.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"

#include <cstddef>
#include <cstdint>

namespace tokenfile {

namespace {

constexpr std::uint64_t largest = INT32_MAX;

// Digits beyond the 32-bit range saturate, as the target platform's _wtoi
// does; once there the value stays put however many digits follow.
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

// Takes the number that ends at `end`, with the character after it, which
// ends it and is consumed.
[[gnu::always_inline]] inline int32_t takeNumber(tokenCursor& cursor, const unsigned char* end, std::uint64_t number,
                                              int32_t* value) noexcept
{
    cursor.takeTokenEnd(end + 1);
    *value = static_cast<int32_t>(number > largest ? largest : number);
    return 1;
}

// getInt() character by character.
[[gnu::noinline]] int32_t readIntSlowly(fileInfo& record, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    wint_t c;
    if (!cursor.skipSpace(c)) {
        return 0;
    }
    if (!isDigit(c)) {
        *value = 0;
        reportError(messages::digitExpected);
        return 0;
    }
    // The conversion takes digits up to the first one it does not know; the
    // token goes on to the end of the run all the same.
    std::uint64_t number = 0;
    bool converting = true;
    for (;; c = cursor.nextChar()) {
        if (isAsciiDigit(c)) {
            if (converting) {
                number = addDigit(number, static_cast<unsigned>(c - L'0'));
            }
        } else if (isDigit(c)) {
            const int digit = converting ? platform::digitValue(c) : -1;
            if (digit >= 0 && digit <= 9) {
                number = addDigit(number, static_cast<unsigned>(digit));
            } else {
                converting = false;
            }
        } else {
            break; // the character that ends the number is consumed
        }
    }
    *value = static_cast<int32_t>(number > largest ? largest : number);
    return 1;
}

// getInt() for a number by scalar steps: sixteen digits or more, and the
// buffer's last bytes; the rare others character by character. Out of line, so that the usual number's path keeps to a few
// registers.
[[gnu::noinline]] int32_t readLongInt(fileInfo& record, const unsigned char* start, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    const unsigned char* const limit = cursor.limit();
    std::uint64_t number = 0;
    const unsigned char* const end = takeAsciiDigits<true>(start, limit, number);
    if (end == limit || *end >= 0x80 || end - start > longestExactRun) {
        return readIntSlowly(record, value);
    }
    return takeNumber(cursor, end, number, value);
}

// getInt() from the digit at `start` in the buffer: the usual number, from
// the buffer and in line when it lies there with an ASCII character after
// it; anything else out of line. Each way out is the call's last step, so
// no register is saved for a call.
[[gnu::always_inline]] inline int32_t readBufferedInt(fileInfo& record, const unsigned char* start,
                                                      int32_t* value) noexcept
{
    tokenCursor cursor(record);
    const unsigned char* const limit = cursor.limit();
#if defined(TOKENFILE_SSE2)
    if (limit - start >= 16) [[likely]] {
        // A single digit needs no conversion step: a test of the byte
        // after it.
        if (!isAsciiDigit(start[1]) && start[1] < 0x80) {
            return takeNumber(cursor, start + 1, static_cast<unsigned>(*start - '0'), value);
        }
        // Up to fifteen digits in one vector step.
        std::uint64_t number;
        const unsigned length = takeShortDigitRun(start, number);
        if (length < 16 && start[length] < 0x80) [[likely]] {
            return takeNumber(cursor, start + length, number, value);
        }
    }
#else
    if (start + 1 != limit && !isAsciiDigit(start[1]) && start[1] < 0x80) {
        return takeNumber(cursor, start + 1, static_cast<unsigned>(*start - '0'), value);
    }
#endif
    return readLongInt(record, start, value);
}

// getInt() from blanks, from a byte that is no digit or from an empty
// buffer: the blanks the buffer holds taken, the rest as usual.
[[gnu::noinline]] int32_t readIntAfterBlanks(fileInfo& record, int32_t* value) noexcept
{
    tokenCursor cursor(record);
    const unsigned char* const start = cursor.skipBufferedSpace();
    if (!startsNumber(cursor, start)) {
        return readIntSlowly(record, value);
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

} // namespace tokenfile
