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

// getInt() for a number that lies in the buffer with the blanks before it
// and an ASCII character after it; false, having taken no more than the
// blanks, for any other.
[[gnu::always_inline]] inline bool takeBufferedInt(tokenCursor& cursor, int32_t* value) noexcept
{
    const unsigned char* const start = cursor.skipBufferedSpace();
    const unsigned char* const limit = cursor.limit();
    if (start == limit || !isAsciiDigit(*start)) {
        return false;
    }
    // A single digit needs no conversion step: a test of the byte after it.
    if (start + 1 != limit && !isAsciiDigit(start[1]) && start[1] < 0x80) {
        cursor.takeTokenEnd(start + 2); // the character that ends the number is consumed
        *value = *start - '0';
        return true;
    }
    std::uint64_t number = 0;
    const unsigned char* const end = takeAsciiDigits<true>(start, limit, number);
    if (end == limit || *end >= 0x80 || end - start > longestExactRun) {
        return false;
    }
    cursor.takeTokenEnd(end + 1); // the character that ends the number is consumed
    *value = static_cast<int32_t>(number > largest ? largest : number);
    return true;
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

} // namespace

int32_t fileInfo::getInt(int32_t* value) noexcept
{
    // The usual number: the blanks before it, its digits and an ASCII
    // character after them in the buffer. Anything else is read character
    // by character, from wherever the blanks taken here end.
    tokenCursor cursor(*this);
    if (takeBufferedInt(cursor, value)) [[likely]] {
        return 1;
    }
    return readIntSlowly(*this, value);
}

} // namespace tokenfile
