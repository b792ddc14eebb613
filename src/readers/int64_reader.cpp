// getInt64: an optional sign and decimal digits, into a signed 64-bit
// integer; a value beyond its range fails the call.

#include "readers/file_info.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "readers/ascii_digits.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"
#include "readers/value_array.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tokenfile {

namespace {

constexpr std::uint64_t largestPositive = std::numeric_limits<std::int64_t>::max();
// A magnitude past every value a digit more could still bring in range:
// once there, it stays.
constexpr std::uint64_t beyondRange = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t addDigit(std::uint64_t magnitude, unsigned digit) noexcept
{
    // Above a tenth of 2^64 a digit more is beyond 2^63 too.
    return magnitude > (beyondRange - 9) / 10 ? beyondRange : magnitude * 10 + digit;
}

// The run of ASCII digits from `next` on, added to `magnitude` until it is
// beyond the range, the rest skipped; where the run ends.
inline const unsigned char* takeDigitsInRange(const unsigned char* next, const unsigned char* limit,
                                              std::uint64_t& magnitude) noexcept
{
    for (; next != limit && isAsciiDigit(*next); ++next) {
        magnitude = addDigit(magnitude, static_cast<unsigned>(*next - '0'));
        if (magnitude == beyondRange) {
            return skipAsciiDigits(next + 1, limit);
        }
    }
    return next;
}

// The value for the host, or the failure of a value beyond the range,
// which leaves it untouched (the token is consumed all the same).
inline int32_t storeValue(bool negative, std::uint64_t magnitude, int64_t* value) noexcept
{
    if (magnitude > largestPositive + (negative ? 1 : 0)) {
        reportError(messages::int64OutOfRange);
        return 0;
    }
    // Modulo 2^64, so that 2^63 negated is the smallest value.
    *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return 1;
}

// Where the digits begin after the sign at `start`, which lies in the
// buffer or is the limit (whose end mark is no sign).
inline const unsigned char* afterSign(const unsigned char* start, bool& negative) noexcept
{
    negative = *start == '-';
    return start + (negative || *start == '+' ? 1 : 0);
}

// getInt64() from the stream's characters, one at a time: any number,
// after any whitespace, in any encoding.
[[gnu::noinline]] int32_t readInt64FromCharacters(fileInfo& record, int64_t* value) noexcept
{
    tokenCursor cursor(record);
    wint_t c;
    if (!cursor.skipSpace(c)) {
        return 0;
    }
    bool negative = false;
    const bool signedToken = c == L'+' || c == L'-';
    if (signedToken) {
        negative = c == L'-';
        c = cursor.nextChar();
    }
    if (!isAsciiDigit(c)) {
        // `c` is consumed, as the character that ends any token.
        if (!signedToken) {
            *value = 0; // as getInt
            reportError(messages::int64Expected);
            return 0;
        }
        reportError(messages::digitAfterSignExpected);
        return 0;
    }
    // As getInt: the digits, ASCII only, the run in the buffer at once; the
    // character that ends the number is consumed.
    std::uint64_t magnitude = 0;
    for (; isAsciiDigit(c); c = cursor.nextChar()) {
        magnitude = addDigit(magnitude, static_cast<unsigned>(c - L'0'));
        const unsigned char* const next = cursor.next();
        cursor.consumeRun(next, takeDigitsInRange(next, cursor.limit(), magnitude));
    }
    return storeValue(negative, magnitude, value);
}

// getInt64() after blanks, for a number of up to 19 digits that lies in the
// buffer with an ASCII byte after it, the blanks it skips taken; any other
// from the characters. Out of line, so that the usual path stays short.
[[gnu::noinline]] int32_t readInt64AfterBlanks(fileInfo& record, int64_t* value) noexcept
{
    tokenCursor cursor(record);
    const unsigned char* const start = cursor.skipBufferedSpace();
    bool negative;
    const unsigned char* const digits = afterSign(start, negative);
    if (digits != cursor.limit() && isAsciiDigit(*digits)) {
        std::uint64_t magnitude = 0;
        const unsigned char* const end = takeAsciiDigits<digitRun::integer>(digits, cursor.limit(), magnitude);
        // Nineteen digits never wrap 64 bits.
        if (cursor.endsInBuffer(end) && end - digits <= longestExactRun) {
            cursor.consumeToken(start, end + 1);
            return storeValue(negative, magnitude, value);
        }
    }
    return readInt64FromCharacters(record, value);
}

#if defined(TOKENFILE_SSE2)
// The number whose digits begin at `digits` in the buffer, when it has up
// to fifteen of them and an ASCII byte after them: gives `take(end, value)`
// where it ends (the byte after it) and its value, and returns true; false,
// having taken nothing, for any other. Fifteen digits are in range
// whatever the sign. The vector step reads sixteen bytes ahead, which the
// stream allows before its limit (see readBufferedInt).
template <typename Take>
[[gnu::always_inline]] inline bool takeShortInt64(const unsigned char* digits, bool negative, Take take) noexcept
{
    std::uint64_t magnitude;
    const unsigned length = takeShortDigitRun(digits, magnitude);
    if (length < 16 && tokenCursor::endsToken(digits[length])) [[likely]] {
        take(digits + length + 1, static_cast<int64_t>(negative ? 0 - magnitude : magnitude));
        return true;
    }
    return false;
}
#endif

// The usual number from `start`, a byte in the buffer: a sign, up to
// fifteen digits in one vector step and an ASCII byte after them, all in
// the buffer. Gives `take(end, value)` where the token ends past that byte,
// which ends it and is consumed with it, and its value, and returns true;
// false for any other token (always in the portable build). getInt64 takes
// a number by this step once a call, getInt64s once a value (see
// readHeldValues).
//
// An unsigned number's digits are loaded from `start` itself, as getInt
// loads them, and a signed one's after a branch: the step's address then
// waits for no test of the byte at `start`, which would lengthen the chain
// from one number to the next. The byte after a sign lies in the buffer or
// is the stream's end mark, which is no digit.
struct usualInt64 {
    template <typename Take>
    [[gnu::always_inline]] static bool take(const unsigned char* start, Take take) noexcept
    {
#if defined(TOKENFILE_SSE2)
        if (isAsciiDigit(*start)) [[likely]] {
            return takeShortInt64(start, false, take);
        }
        if ((*start == '-' || *start == '+') && isAsciiDigit(start[1])) {
            return takeShortInt64(start + 1, *start == '-', take);
        }
#else
        static_cast<void>(start);
        static_cast<void>(take);
#endif
        return false;
    }
};

} // namespace

int32_t fileInfo::getInt64(int64_t* value) noexcept
{
    tokenCursor cursor(*this);
    const unsigned char* const start = cursor.next();
    const auto take = [&](const unsigned char* end, int64_t number) __attribute__((always_inline))
    {
        cursor.consumeToken(start, end);
        *value = number;
    };
    if (start != cursor.limit() && usualInt64::take(start, take)) [[likely]] {
        return 1;
    }
    return readInt64AfterBlanks(*this, value);
}

int32_t fileInfo::getInt64s(int64_t* values, int32_t count, int32_t* stored) noexcept
{
    return readHeldValues<int64_t, usualInt64, &fileInfo::getInt64>(*this, values, count, stored);
}

} // namespace tokenfile
