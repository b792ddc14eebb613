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

namespace nearest {

// The powers 10^q that the fast conversion covers: below 10^-342 even
// 19 digits give less than half the smallest subnormal, above 10^308 one
// digit overflows. Both ends, and a result of zero or infinity, are left to
// the ladder's next rung (real_conversion.h).
inline constexpr int smallestPower = -342;
inline constexpr int largestPower = 308;

// Where the table is exact enough for any product to be decided without the
// check in nearestDouble():
// - 0 <= q <= 55: 5^55 < 2^128, so the table holds 5^q (shifted) exactly;
// - -27 <= q < 0: 5^-q < 2^64, and the reciprocal, rounded up, exceeds the
//   exact quotient by less than one unit of the product's low word.
// Beyond them the table is truncated; the second paper above shows that the
// check never fires, and it costs a branch inside a branch that is rarely
// taken, so it stays as a guard that hands the number on.
inline constexpr int smallestExactPower = -27;
inline constexpr int largestExactPower = 55;

// A 128-bit value as two words.
struct word128 {
    std::uint64_t high;
    std::uint64_t low;
};

// The full product of two words: one instruction where the compiler has a
// 128-bit type, four 32-bit products where it has not.
inline constexpr word128 fullProduct(std::uint64_t a, std::uint64_t b) noexcept
{
#if defined(TOKENFILE_INT128)
    __extension__ typedef unsigned __int128 uint128;
    const uint128 product = static_cast<uint128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    // Each partial product takes the carries of those below it as soon as
    // they are known: a 32-bit product plus two 32-bit values cannot
    // overflow 64 bits, so no sum needs a carry test, and there are fewer
    // 64-bit sums (register pairs on 32-bit x86) than in adding up the
    // middle column apart.
    const auto a0 = static_cast<std::uint32_t>(a);
    const auto a1 = static_cast<std::uint32_t>(a >> 32);
    const auto b0 = static_cast<std::uint32_t>(b);
    const auto b1 = static_cast<std::uint32_t>(b >> 32);
    const std::uint64_t lowLow = std::uint64_t{a0} * b0;
    const std::uint64_t lowHigh = std::uint64_t{a0} * b1 + (lowLow >> 32);
    const std::uint64_t highLow = std::uint64_t{a1} * b0 + static_cast<std::uint32_t>(lowHigh);
    const std::uint64_t highHigh = std::uint64_t{a1} * b1 + (lowHigh >> 32) + (highLow >> 32);
    return {highHigh, (highLow << 32) | static_cast<std::uint32_t>(lowLow)};
#endif
}

// An unsigned number of up to `limbs` * 32 bits, for building the table at
// compile time on any compiler: 32-bit limbs, least significant first.
template <std::size_t limbs>
struct bigNumber {
    std::array<std::uint32_t, limbs> limb{};

    constexpr void multiplyBy(std::uint32_t factor) noexcept
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb) {
            carry += std::uint64_t{l} * factor;
            l = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }
    // Floor division.
    constexpr void divideBy(std::uint32_t divisor) noexcept
    {
        std::uint64_t rest = 0;
        for (std::size_t i = limbs; i-- > 0;) {
            rest = (rest << 32) | limb[i];
            limb[i] = static_cast<std::uint32_t>(rest / divisor);
            rest %= divisor;
        }
    }
    constexpr int bitWidth() const noexcept
    {
        for (std::size_t i = limbs; i-- > 0;) {
            if (limb[i] != 0) {
                return static_cast<int>(32 * i) + std::bit_width(limb[i]);
            }
        }
        return 0;
    }
    constexpr bool bit(int at) const noexcept { return ((limbAt(at >> 5) >> (at & 31)) & 1) != 0; }
    // The 64 bits from bit `from` up, for `from` >= 0.
    constexpr std::uint64_t bitsFrom(int from) const noexcept
    {
        const int i = from >> 5;
        const int offset = from & 31;
        const std::uint64_t low = limbAt(i) | (std::uint64_t{limbAt(i + 1)} << 32);
        const std::uint64_t high = limbAt(i + 2);
        return (low >> offset) | (offset == 0 ? 0 : high << (64 - offset));
    }
    // The top 128 bits, shifted up to set the top bit if there are fewer.
    constexpr word128 topBits() const noexcept
    {
        const int from = bitWidth() - 128;
        if (from >= 0) {
            return {bitsFrom(from + 64), bitsFrom(from)};
        }
        const int up = -from;
        const std::uint64_t high = bitsFrom(64);
        const std::uint64_t low = bitsFrom(0);
        if (up >= 64) {
            return {low << (up - 64), 0};
        }
        return {(high << up) | (low >> (64 - up)), low << up};
    }

private:
    constexpr std::uint32_t limbAt(int i) const noexcept
    {
        return i >= 0 && i < static_cast<int>(limbs) ? limb[static_cast<std::size_t>(i)] : 0;
    }
};

// 5^q scaled to 128 bits with the top bit set. For q >= 0, 5^q itself, its
// low bits truncated beyond q = 55. For q < 0, with 2^z the first power of two
// above 5^-q: floor(2^b / 5^-q) + 1, truncated to its top 128 bits, where
// b = z + 127 for q >= -27 (which then fits 128 bits exactly) and b = 2z + 128
// below, so that the truncation keeps the bits that decide.
inline constexpr std::size_t powerCount = largestPower - smallestPower + 1;
using powerTable = std::array<word128, powerCount>;

constexpr powerTable makePowersOfFive() noexcept
{
    powerTable table{};
    // 5^q for q >= 0.
    bigNumber<56> power;
    power.limb[0] = 1;
    for (int q = 0; q <= largestPower; ++q) {
        table[static_cast<std::size_t>(q - smallestPower)] = power.topBits();
        power.multiplyBy(5);
    }
    // 2^scale / 5^p for p = -q, by dividing by 5 once per step: floor of a
    // floor is the floor of the whole quotient. 2^scale exceeds every 2^b.
    constexpr int scale = 32 * 55;
    bigNumber<56> quotient;
    quotient.limb[55] = 1;
    bigNumber<56> five;
    five.limb[0] = 1;
    for (int p = 1; p <= -smallestPower; ++p) {
        quotient.divideBy(5);
        five.multiplyBy(5);
        const int z = five.bitWidth();
        const int b = p <= -smallestExactPower ? z + 127 : 2 * z + 128;
        // floor(2^b / 5^p) is the quotient without its bits below scale - b;
        // its top 128 bits are the quotient's. The + 1 reaches them only
        // when every bit between is a one.
        word128 top = quotient.topBits();
        bool carries = true;
        for (int i = scale - b; i < quotient.bitWidth() - 128 && carries; ++i) {
            carries = quotient.bit(i);
        }
        if (carries && ++top.low == 0 && ++top.high == 0) {
            top = {std::uint64_t{1} << 63, 0}; // 2^128, truncated
        }
        table[static_cast<std::size_t>(-p - smallestPower)] = top;
    }
    return table;
}

inline constexpr powerTable powersOfFive = makePowersOfFive();

} // namespace nearest

// The double nearest to `number`, ties to even, when the fast method covers
// it: a power of ten from -342 to 308 and a result that is neither zero nor
// beyond the largest double. False otherwise, and the real number ladder's
// next rung takes it. Inlined into realValue() everywhere: an out-of-line
// copy would be an inline function shared by two objects, which the static
// library's one joined object cannot keep for both on Windows.
[[gnu::always_inline]] inline bool nearestDouble(decimalNumber number, double& result) noexcept
{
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
    const nearest::word128& power = nearest::powersOfFive[static_cast<std::size_t>(q - nearest::smallestPower)];

    nearest::word128 product = nearest::fullProduct(w, power.high);
    constexpr std::uint64_t precisionMask = ~std::uint64_t{0} >> 55; // 52 bits, and 3 to round
    if ((product.high & precisionMask) == precisionMask) {
        // The first product may be short of a carry into the bits that
        // decide: add the top of the second.
        const std::uint64_t correction = nearest::fullProduct(w, power.low).high;
        product.low += correction;
        if (correction > product.low) {
            ++product.high;
        }
        // Still all ones below a truncated power: the bits that decide
        // could differ from the exact product's.
        if (product.low == ~std::uint64_t{0} && (q < nearest::smallestExactPower || q > nearest::largestExactPower))
            [[unlikely]] {
            return false;
        }
    }
    const int upperBit = static_cast<int>(product.high >> 63);
    const int shift = upperBit + 64 - 52 - 3;
    std::uint64_t mantissa = product.high >> shift;
    int power2 = (((152170 + 65536) * q) >> 16) + 63 + upperBit - leadingZeros + 1023;
    if (power2 <= 0) {
        // Subnormal: the bits below the smallest power shifted out, then
        // rounded. No tie occurs here, ties needing a power of ten near 0.
        if (-power2 + 1 >= 64) {
            return false; // zero
        }
        mantissa >>= -power2 + 1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        if (mantissa == 0) {
            return false;
        }
        // Rounding may carry into the smallest normal's bit, which is then
        // its power of two.
        std::memcpy(&result, &mantissa, sizeof result);
        return true;
    }
    // Exactly between two doubles: round to even instead of up.
    if (product.low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == product.high) {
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
}

} // namespace tokenfile
