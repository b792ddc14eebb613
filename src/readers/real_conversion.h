#pragma once
// A real token's value: what strtod gives in the "C" locale for the whole
// token, correctly rounded; infinity or zero beyond the range. realValue()
// is the ladder, each rung taking the numbers that the ones before it leave.

#include "readers/ascii_digits.h"
#include "readers/decimal_scanner.h"
#include "readers/nearest_double.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tokenfile {

// The rungs after the first, out of line: only the unusual number comes to
// them. They take it as `digits` (its first min(significant, 19)
// significant digits), followed by the tail's, times 10^exponent.

// The correctly rounded text conversion: the kept digits written as a short
// text, which std::from_chars rounds; far beyond the range, infinity or zero
// from the magnitude alone. Nothing where from_chars finds the value out of
// range, at the very ends of the range.
[[gnu::cold]] std::optional<double> roundKeptDigits(std::uint64_t digits, std::int64_t significant,
                                                    std::int64_t exponent, const decimalTail& tail) noexcept;

// strtod in the "C" locale on the same text: the C library's infinity or zero
// where the text conversion finds the value out of range.
[[gnu::cold]] double strtodKeptDigits(std::uint64_t digits, std::int64_t significant, std::int64_t exponent,
                                      const decimalTail& tail) noexcept;

// The value of `number`, from the first rung that covers it.
[[gnu::always_inline]] inline double realValue(const scannedDecimal number) noexcept
{
    // The usual number, in line: up to 19 significant digits and a power of
    // ten from -342 to 308, whose nearest double one or two 128-bit products
    // give.
    double value;
    if (number.exact() && nearestDouble({number.digits, number.exponent}, value)) [[likely]] {
        return value;
    }
    // Any other number: its kept digits, correctly rounded.
    const std::optional<double> rounded =
        roundKeptDigits(number.digits, number.significant, number.exponent, *number.tail);
    if (rounded) [[likely]] {
        return *rounded;
    }
    // Out of range at the ends of the range.
    return strtodKeptDigits(number.digits, number.significant, number.exponent, *number.tail);
}

// The value of a real token held as narrow text (digits, an optional '.'
// with digits, an optional 'e' or 'E' with digits, and in the signed form
// the signs before the digits and the exponent's): the token scanned with
// all its digits kept, as the buffered reader needs for a token of more than
// 19 significant digits. 0.0 when no number leads the text. The signed
// form gives the magnitude: the token's own sign is the scanner's to apply.
template <realForm form = realForm::unsignedNumber>
double realTokenValue(const char* text, std::size_t length) noexcept;

} // namespace tokenfile
