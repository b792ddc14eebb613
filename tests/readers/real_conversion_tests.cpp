// The real reader's conversion against strtod in the "C" locale, bit for
// bit: the fast method must round exactly as the C library does, and hand
// every token it does not cover to the general conversion.

#include "readers/real_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

namespace tokenfile::testing {
namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void expectAsStrtod(const std::string& token)
{
    const double expected = std::strtod(token.c_str(), nullptr);
    EXPECT_EQ(bitsOf(realTokenValue(token.c_str(), token.size())), bitsOf(expected)) << token;
}

TEST(RealConversion, RoundsTrickyTokensAsStrtod)
{
    // The tokens have no sign after their 'e': very small values are written
    // out with their zeros.
    const std::string zeros323(323, '0');
    for (const std::string& token : std::initializer_list<std::string>{
             "0",
             "000",
             "0.0",
             ".5",
             "7.",
             ".",
             ".e5",
             "1e",
             "1.e5",
             "1e0",
             "0e99999",
             "9007199254740993",         // halfway between two doubles: to even
             "9007199254740995",         // halfway, rounds up to even
             "9007199254740993.0000001", // just above halfway
             "2.2250738585072014",
             "0.1",
             "0.30000000000000004",
             "1e23",
             "8.589973e9",
             "1844674407370955161",
             "18446744073709551615",
             "18446744073709551616",
             "12345678901234567890123",          // more than 19 digits
             "0.000000000000000000000000000123", // beyond the covered powers
             "1e308",
             "1.7976931348623157e308",
             "1.7976931348623159e308",
             "1e400", // overflow
             "0." + zeros323 + "49406564584124654",
             "0." + zeros323 + zeros323 + "1",
             "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540"
             "458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133"
             "942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368",
         }) {
        expectAsStrtod(token);
    }
}

TEST(RealConversion, RoundsRandomDecimalsAsStrtod)
{
    // Random digit strings of every length up to 21 digits, a point anywhere
    // and exponents across and beyond the fast method's range.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> digitCount(1, 21);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(0, 60);
    for (int i = 0; i < 200000 && !HasFailure(); ++i) {
        const int count = digitCount(random);
        std::uniform_int_distribution<int> point(0, count);
        const int pointAt = point(random);
        std::string token;
        for (int d = 0; d < count; ++d) {
            if (d == pointAt) {
                token += '.';
            }
            token += static_cast<char>('0' + digit(random));
        }
        if (i % 3 == 0) {
            token += 'e' + std::to_string(exponent(random));
        }
        expectAsStrtod(token);
    }
}

// The fast method alone against strtod, over its whole range of powers: it
// must give strtod's double wherever it gives one, and give one for every
// number whose double is neither zero nor infinite.
class NearestDoubleAgainstStrtod : public ::testing::Test {
protected:
    void check(std::uint64_t digits, std::int64_t exponent)
    {
        const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
        const double expected = std::strtod(text.c_str(), nullptr);
        double value = -1.0;
        if (!nearestDouble({digits, exponent}, value)) {
            EXPECT_TRUE(expected == 0.0 || std::isinf(expected) || exponent < nearest::smallestPower
                        || exponent > nearest::largestPower)
                << text << " is left to the slower rungs";
            return;
        }
        ++m_Taken;
        EXPECT_EQ(bitsOf(value), bitsOf(expected)) << text;
    }
    int m_Taken = 0;
};

TEST_F(NearestDoubleAgainstStrtod, RandomDigitsAndPowers)
{
    // Up to 19 digits, the widest too (up to 2^64 - 1), and every power.
    std::mt19937_64 random(21);
    std::uniform_int_distribution<int> length(1, 20);
    std::uniform_int_distribution<std::int64_t> power(nearest::smallestPower - 2, nearest::largestPower + 2);
    for (int i = 0; i < 400000 && !HasFailure(); ++i) {
        const int digitCount = length(random);
        std::uint64_t digits = random();
        if (digitCount < 20) {
            std::uint64_t limit = 1;
            for (int d = 0; d < digitCount; ++d) {
                limit *= 10;
            }
            digits %= limit;
        }
        check(digits, power(random));
    }
    EXPECT_GT(m_Taken, 300000) << "the fast method must take most numbers";
}

TEST_F(NearestDoubleAgainstStrtod, HalfwayCasesAndTheirNeighbours)
{
    // The midpoint between a double of mantissa m and the next, (2m + 1) *
    // 2^(k-1), is an integer of at most 19 digits for k - 1 from 0 to 9; below
    // that, (2m + 1) * 5^j * 10^-j, with few digits in m. One unit of the
    // last digit either side must round away from the tie.
    std::mt19937_64 random(2);
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        const std::uint64_t m = (std::uint64_t{1} << 52) | (random() >> 12);
        for (int shift = 0; shift <= 9; ++shift) {
            const std::uint64_t midpoint = (2 * m + 1) << shift;
            for (const std::uint64_t near : {midpoint - 1, midpoint, midpoint + 1}) {
                check(near, 0);
            }
        }
        std::uint64_t odd = 2 * (random() >> 44) + 1; // 2m + 1 below 2^21
        for (int j = 1; j <= 19 && odd <= UINT64_MAX / 5; ++j) {
            odd *= 5;
            for (const std::uint64_t near : {odd - 1, odd, odd + 1}) {
                check(near, -j);
            }
        }
    }
}

TEST_F(NearestDoubleAgainstStrtod, SubnormalsAndTheEndsOfTheRange)
{
    // Doubles near both ends written with 17 digits (which give them back
    // exactly) and with 19 (which land anywhere between them).
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000 && !HasFailure(); ++i) {
        std::uint64_t bits = random() >> 12; // a subnormal
        if (i % 4 == 1) {
            bits |= std::uint64_t{1} << 52; // the lowest normals
        } else if (i % 4 == 2) {
            bits |= std::uint64_t{0x7FE} << 52; // the highest
        } else if (i % 4 == 3) {
            bits &= 0xFFF; // the smallest subnormals
        }
        double value;
        std::memcpy(&value, &bits, sizeof value);
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", i % 2 == 0 ? 16 : 18, value);
        // d.ddd...e-308 as digits times a power of ten.
        std::string mantissa(text, std::strchr(text, 'e'));
        mantissa.erase(1, 1);
        const std::int64_t exponent = std::strtoll(std::strchr(text, 'e') + 1, nullptr, 10);
        check(std::stoull(mantissa), exponent - static_cast<std::int64_t>(mantissa.size()) + 1);
    }
    EXPECT_GT(m_Taken, 90000);
}

} // namespace
} // namespace tokenfile::testing
