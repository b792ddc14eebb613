// The real reader's conversion against strtod in the "C" locale, bit for
// bit: the fast method must round exactly as the C library does, and hand
// every token it does not cover to the general conversion.

#include "readers/real_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
} // namespace tokenfile::testing
