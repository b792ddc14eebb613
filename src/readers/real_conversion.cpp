#include "readers/real_conversion.h"
#include "readers/nearest_double.h"
#include "platform/conversion.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tokenfile {

namespace {

#if defined(TOKENFILE_FAST_DECIMAL)

// The digits and the power of ten of the token; false when it has more than
// 19 significant digits, no digit at all, or an exponent of more than four
// digits, which the general conversion handles.
bool parseDecimal(const char* text, const char* end, decimalNumber& number) noexcept
{
    int significant = 0;
    bool anyDigit = false;
    auto take = [&](char c) {
        anyDigit = true;
        if (number.digits == 0 && c == '0') {
            return; // leading zeros do not count
        }
        number.digits = number.digits * 10 + static_cast<unsigned>(c - '0');
        ++significant;
    };
    while (text != end && static_cast<unsigned>(*text - '0') < 10U) {
        take(*text++);
    }
    if (text != end && *text == '.') {
        ++text;
        while (text != end && static_cast<unsigned>(*text - '0') < 10U) {
            take(*text++);
            --number.exponent;
        }
    }
    if (!anyDigit || significant > 19) {
        return false;
    }
    if (text != end && (*text == 'e' || *text == 'E')) {
        ++text;
        int power = 0;
        int count = 0;
        while (text != end && static_cast<unsigned>(*text - '0') < 10U) {
            if (++count > 4) {
                return false;
            }
            power = power * 10 + (*text++ - '0');
        }
        number.exponent += power;
    }
    return text == end;
}

#endif

double convertGenerally(const char* text, std::size_t length) noexcept
{
    double value = 0.0;
    const auto result = std::from_chars(text, text + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow and total underflow leave the value unset; the C
        // library's conversion gives infinity or zero for them.
        return platform::convertInCLocale(text);
    }
    // No leading number at all (".", ".e5") converts to zero.
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

double convertRealToken(const char* text, std::size_t length) noexcept
{
#if defined(TOKENFILE_FAST_DECIMAL)
    decimalNumber number;
    double value = 0.0;
    if (parseDecimal(text, text + length, number) && nearestDouble(number, value)) {
        return value;
    }
#endif
    return convertGenerally(text, length);
}

} // namespace tokenfile
