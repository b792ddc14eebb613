#pragma once
// The double nearest to a decimal number of up to 19 digits, for the real
// reader's fast path. Inline, since every real token passes here.
//
// The method is D. Lemire's, as in the fast_float library: "Number Parsing
// at a Gigabyte per Second", Software: Practice and Experience 51(8), 2021
// (the 128-bit product of the digits and a truncated power of five, its top
// bits giving the mantissa and its rounding), with N. Mushtak and D. Lemire,
// "Fast Number Parsing Without Fallback", Software: Practice and Experience
// 53(6), 2023, for the proof that the product needs no slower check.

#include "platform/cpu_features.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tokenfile {

// A decimal number: digits * 10^exponent.
struct decimalNumber {
    std::uint64_t digits = 0;
    std::int64_t exponent = 0;
};

#if defined(TOKENFILE_INT128)
#define TOKENFILE_FAST_DECIMAL 1

namespace nearest {

__extension__ typedef unsigned __int128 uint128;

// The powers 10^q that the fast conversion covers, and why no result in
// this range needs a slower check. w is the digits shifted to set bit 63.
// - 0 <= q <= 55: 5^55 < 2^128, so the table holds 5^q (shifted) exactly
//   as high * 2^64 + low. The top 128 bits of w * 5^q are w * high plus the
//   top 64 bits of w * low: exactly what the second product adds, and it is
//   added whenever the first could be short of a carry into the bits that
//   decide (the nine bits under the mantissa all ones). So mantissa and
//   rounding come from exact bits; for q <= 23, 5^q < 2^64 and the product
//   is exact altogether, so an exact tie is seen as one; beyond 23 no tie
//   exists, 5^q (the odd part of the value) having more bits than the 54 of
//   a midpoint.
// - -27 <= q < 0: 5^-q < 2^64 (5^27 < 2^64 < 5^28), which the table's long
//   division needs. The reciprocal is rounded up, so w times it exceeds the
//   exact quotient by less than w < 2^64, at most one unit of `low`; the
//   papers above show that such an error never moves the top bits across a
//   rounding boundary, and that a tie is possible only for q >= -4.
// The subnormal and overflow ends, and powers outside the range, go to the
// ladder's next rung (real_conversion.h). Tests take tokens at and just beyond both ends.
inline constexpr int smallestPower = -27;
inline constexpr int largestPower = 55;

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

inline constexpr std::array<power128, largestPower - smallestPower + 1> powersOfFive = [] {
    std::array<power128, largestPower - smallestPower + 1> table{};
    for (int q = smallestPower; q <= largestPower; ++q) {
        table[static_cast<std::size_t>(q - smallestPower)] = powerOfFive(q);
    }
    return table;
}();

} // namespace nearest

#endif

// The double nearest to `number`, ties to even, when the fast method covers
// it: a power of ten from -27 to 55 and a result that is neither subnormal
// nor beyond the largest double. False otherwise (always where the 128-bit
// product is not built), and the real number ladder's next rung takes it.
inline bool nearestDouble(decimalNumber number, double& result) noexcept
{
#if !defined(TOKENFILE_FAST_DECIMAL)
    (void)number;
    (void)result;
    return false;
#else
    // The top bits of w * 5^q, from a 128-bit product, give the mantissa and
    // its rounding; the power of two follows from q and w's leading zeros.
    if (number.digits == 0) {
        result = 0.0;
        return true;
    }
    if (number.exponent < nearest::smallestPower || number.exponent > nearest::largestPower) {
        return false;
    }
    const int q = static_cast<int>(number.exponent);
    const int leadingZeros = std::countl_zero(number.digits);
    const std::uint64_t w = number.digits << leadingZeros;
    const nearest::power128& power = nearest::powersOfFive[static_cast<std::size_t>(q - nearest::smallestPower)];

    nearest::uint128 product = nearest::uint128{w} * power.high;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    constexpr std::uint64_t precisionMask = ~std::uint64_t{0} >> 55; // 52 bits, and 3 to round
    if ((high & precisionMask) == precisionMask) {
        const auto correction = static_cast<std::uint64_t>((nearest::uint128{w} * power.low) >> 64);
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

} // namespace tokenfile
