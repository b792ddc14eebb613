#include "readers/real_conversion.h"
#include "platform/raw_file.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tokenfile {

namespace {

#if defined(__SIZEOF_INT128__)
#define TOKENFILE_FAST_DECIMAL 1

__extension__ typedef unsigned __int128 uint128;

// The powers 10^q that the fast conversion covers. Within this range 5^q is
// held exactly (q >= 0) or by a 128-bit reciprocal that makes the product
// exact enough (q < 0), so no result needs a slower check.
constexpr int smallestPower = -27;
constexpr int largestPower = 55;

// 5^q scaled to a 128-bit value with its top bit set: exact for q >= 0, the
// reciprocal rounded up for q < 0.
struct power128 {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr power128 powerOfFive(int q) noexcept
{
    if (q >= 0) {
        uint128 value = 1;
        for (int i = 0; i < q; ++i) {
            value *= 5;
        }
        while ((value >> 127) == 0) {
            value <<= 1;
        }
        return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
    }
    std::uint64_t divisor = 1;
    for (int i = 0; i < -q; ++i) {
        divisor *= 5;
    }
    // floor(2^(z + 127) / 5^-q) + 1, where 2^z is the first power of two
    // above 5^-q: the quotient lies between 2^127 and 2^128. Long division
    // of 2^(z - 1) * 2^128 by 64-bit limbs.
    const uint128 top = uint128{1} << (std::bit_width(divisor) - 1);
    const uint128 high = (top << 64) / divisor;
    const uint128 rest = (top << 64) % divisor;
    const uint128 low = (rest << 64) / divisor;
    const uint128 quotient = ((high << 64) | low) + 1;
    return {static_cast<std::uint64_t>(quotient >> 64), static_cast<std::uint64_t>(quotient)};
}

constexpr std::array<power128, largestPower - smallestPower + 1> powersOfFive = [] {
    std::array<power128, largestPower - smallestPower + 1> table{};
    for (int q = smallestPower; q <= largestPower; ++q) {
        table[static_cast<std::size_t>(q - smallestPower)] = powerOfFive(q);
    }
    return table;
}();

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

bool nearestDouble(decimalNumber number, double& result) noexcept
{
#if !defined(TOKENFILE_FAST_DECIMAL)
    (void)number;
    (void)result;
    return false;
#else
    // The method of Eisel and Lemire: the top bits of w * 5^q, from a 128-bit
    // product, give the mantissa and its rounding.
    if (number.digits == 0) {
        result = 0.0;
        return true;
    }
    const int q = number.exponent;
    if (q < smallestPower || q > largestPower) {
        return false;
    }
    const int leadingZeros = std::countl_zero(number.digits);
    const std::uint64_t w = number.digits << leadingZeros;
    const power128& power = powersOfFive[static_cast<std::size_t>(q - smallestPower)];

    uint128 product = uint128{w} * power.high;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    constexpr std::uint64_t precisionMask = ~std::uint64_t{0} >> 55; // 52 bits, and 3 to round
    if ((high & precisionMask) == precisionMask) {
        const auto correction = static_cast<std::uint64_t>((uint128{w} * power.low) >> 64);
        low += correction;
        if (correction > low) {
            ++high;
        }
    }
    const int upperBit = static_cast<int>(high >> 63);
    const int shift = upperBit + 64 - 52 - 3;
    std::uint64_t mantissa = high >> shift;
    int power2 = (((152170 + 65536) * q) >> 16) + 63 + upperBit - leadingZeros + 1023;
    if (power2 <= 0) {
        return false; // subnormal
    }
    // Exactly between two doubles: round to even instead of up.
    if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high) {
        mantissa &= ~std::uint64_t{1};
    }
    mantissa += mantissa & 1;
    mantissa >>= 1;
    if (mantissa >= (std::uint64_t{2} << 52)) {
        mantissa = std::uint64_t{1} << 52;
        ++power2;
    }
    mantissa &= ~(std::uint64_t{1} << 52);
    if (power2 >= 0x7FF) {
        return false;
    }
    const std::uint64_t bits = mantissa | (static_cast<std::uint64_t>(power2) << 52);
    std::memcpy(&result, &bits, sizeof result);
    return true;
#endif
}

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
