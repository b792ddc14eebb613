// The real number ladder's rungs beyond the first, the kept digits of long
// tokens, and the value of a token read again from its text.

#include "readers/real_conversion.h"
#include "readers/decimal_scanner.h"
#include "platform/c_library.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace tokenfile {

namespace {

// The number as text: the kept digits, a '1' for any non-zero digit dropped
// after them, and 'e' with the power of ten of the last digit written. The
// argument at keptDigits shows that this text rounds as the whole token
// does.
struct decimalText {
    decimalText(std::uint64_t digits, std::int64_t significant, std::int64_t exponent, const decimalTail& tail) noexcept
    {
        char* end = std::to_chars(chars, chars + longestExactRun + 1, digits).ptr;
        std::memcpy(end, tail.digits, tail.count);
        end += tail.count;
        const auto written =
            std::min<std::int64_t>(significant, longestExactRun) + static_cast<std::int64_t>(tail.count);
        std::int64_t scale = saturatingAdd(exponent, significant - written);
        if (tail.dropped) {
            *end++ = '1';
            scale = saturatingAdd(scale, -1);
        }
        top = saturatingAdd(scale, end - chars);
        *end++ = 'e';
        end = std::to_chars(end, chars + sizeof chars - 1, scale).ptr;
        *end = '\0';
        length = static_cast<std::size_t>(end - chars);
    }

    char chars[longestExactRun + 1 + keptDigits + 2 + 24];
    std::size_t length;
    // 10^(top - 1) <= value < 10^top.
    std::int64_t top;
};

} // namespace

std::optional<double> roundKeptDigits(std::uint64_t digits, std::int64_t significant, std::int64_t exponent,
                                      const decimalTail& tail) noexcept
{
    if (significant == 0) {
        return 0.0; // zero times any power, or no digit at all
    }
    const decimalText text(digits, significant, exponent, tail);
    // Beyond 10^309 strtod overflows to infinity, below 10^-324 (less than
    // half the smallest subnormal) it gives zero; in between, the text's
    // power is small.
    if (text.top > 309) {
        return std::numeric_limits<double>::infinity();
    }
    if (text.top < -323) {
        return 0.0;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.chars, text.chars + text.length, value);
    if (result.ec == std::errc::result_out_of_range) {
        return std::nullopt; // overflow and total underflow leave the value unset
    }
    return value;
}

double strtodKeptDigits(std::uint64_t digits, std::int64_t significant, std::int64_t exponent,
                        const decimalTail& tail) noexcept
{
    // Written again: only numbers at the range's very ends come here.
    const decimalText text(digits, significant, exponent, tail);
    return platform::strtodInCLocale(text.chars);
}

template <realForm form>
double realTokenValue(const char* text, std::size_t length) noexcept
{
    decimalTail tail;
    decimalScanner<form> scanner(tail);
    const auto* const first = reinterpret_cast<const unsigned char*>(text);
    scanner.takeAscii(first, first + length);
    return realValue(scanner.number());
}

template double realTokenValue<realForm::unsignedNumber>(const char* text, std::size_t length) noexcept;
template double realTokenValue<realForm::signedNumber>(const char* text, std::size_t length) noexcept;

void decimalTail::keep(const char* text, std::size_t length) noexcept
{
    const std::size_t kept = std::min(length, sizeof digits - count);
    std::memcpy(digits + count, text, kept);
    count += kept;
    if (!dropped) {
        dropped = std::any_of(text + kept, text + length, [](char c) { return c != '0'; });
    }
}

std::uint64_t splitLongRun(std::uint64_t digits, std::int64_t significant, const unsigned char* run, std::int64_t count,
                           decimalTail& tail) noexcept
{
    const std::int64_t exact = significant < longestExactRun ? longestExactRun - significant : 0;
    takeAsciiDigits(run, run + exact, digits);
    tail.keep(reinterpret_cast<const char*>(run + exact), static_cast<std::size_t>(count - exact));
    return digits;
}

} // namespace tokenfile
