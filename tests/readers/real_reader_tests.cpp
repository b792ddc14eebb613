// getDouble: the token's shape (digits, point, exponent), the consumed end
// character, the end-of-file sequence, and results that match the C
// library's conversion in the "C" locale bit for bit, long tokens included.
// Mixed with getLine: line_reader_tests; a null value: null_argument_tests.

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

using realRead = tokenRead<double>;
using realCase = tokenCase<double>;

constexpr double untouched = tokenReader<double>::untouched;
const std::wstring digitOrPointExpected = L"Digit or '.' expected\n";
const std::wstring readError = L"error reading file";
constexpr double infinity = std::numeric_limits<double>::infinity();

realRead ok(double value)
{
    return {1, value, L""};
}
const realRead noNumber{0, 0.0, digitOrPointExpected};
const realRead failed{0, untouched, readError};

// Compares the bits, so that a wrong last digit, -0.0 or a NaN shows.
void expectSameDouble(double actual, double expected, const std::string& where)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
        << where << ": read " << actual << ", expected " << expected;
}

class RealReader : public ::testing::TestWithParam<realCase> {};

TEST_P(RealReader, ReadsTheTokensOfTheFile)
{
    expectTokens(GetParam());
}

const realCase shapeCases[] = {
    {"digits, point and fraction", "3.25", {ok(3.25)}},
    {"a fraction without integer digits", ".5", {ok(0.5)}},
    {"a point without fraction digits", "7.", {ok(7.0)}},
    {"a point alone converts to zero", ". 2", {ok(0.0), ok(2.0)}},
    {"leading zeros", "007.50", {ok(7.5)}},
    {"a small e exponent", "1e5", {ok(100000.0)}},
    {"a capital E exponent", "1E5", {ok(100000.0)}},
    {"an exponent after a fraction", "2.5e3", {ok(2500.0)}},
    {"an e without digits is ignored", "1e 2", {ok(1.0), ok(2.0)}},
    {"no sign after the e", "1e-5", {ok(1.0), ok(5.0)}},
    {"point e digits converts to zero", ".e5 4", {ok(0.0), ok(4.0)}},
    {"a second point ends the token", "1.5.3", {ok(1.5), ok(3.0)}},
    {"a second e ends the token", "1e2e3", {ok(100.0), ok(3.0)}},
    // With bytes after them, as in the middle of a file: every length of
    // exponent, up to and past the few digits that are taken at once.
    {"exponents of one to six digits",
     "1e1 1e12 1e123 1e0123 1e00123 1e000123 2",
     {ok(1e1), ok(1e12), ok(1e123), ok(1e123), ok(1e123), ok(1e123), ok(2.0)}},
    {"an exponent of zeros", "5.5e0 5.5e00 5.5e000 2", {ok(5.5), ok(5.5), ok(5.5), ok(2.0)}},
    {"the largest exponents", "1.7976931348623157e308 1e309 2", {ok(1.7976931348623157e308), ok(infinity), ok(2.0)}},
    {"a huge exponent overflows to infinity", "1e999", {ok(infinity)}},
    {"a zero with a huge exponent stays zero", "0e999999999999999999", {ok(0.0)}},
    {"19 digits", "9999999999999999999", {ok(1e19)}},
    {"20 digits", "99999999999999999999", {ok(1e20)}},
    {"20 digits beyond 2^64", "18446744073709551617", {ok(18446744073709551616.0)}},
    {"20 digits with a point", "1234567890.1234567891", {ok(1234567890.1234567891)}},
};
INSTANTIATE_TEST_SUITE_P(Shapes, RealReader, ::testing::ValuesIn(shapeCases), nameFromWhat());

const realCase separatorCases[] = {
    {"whitespace is skipped", " \t\n\v\f\r0.5 \n2", {ok(0.5), ok(2.0)}},
    {"a comma separates and is consumed", "1.5,2.5", {ok(1.5), ok(2.5)}},
    {"a second comma is an empty token", "1,,2", {ok(1.0), noNumber, ok(2.0)}},
    {"a minus sign is neither digit nor point", "-2.5", {noNumber, ok(2.5)}},
    {"an e first is not taken into the token", "e5", {noNumber, ok(5.0)}},
    {"a letter ends the token", "2.5x1", {ok(2.5), ok(1.0)}},
    // The neighbours of the digit range in ASCII after each part's digits,
    // one digit and more than a word's eight.
    {"a slash, the byte before '0', ends the integer digits",
     "10/1 1234567890/2",
     {ok(10.0), ok(1.0), ok(1234567890.0), ok(2.0)}},
    {"a colon, the byte after '9', ends the integer digits",
     "9:1 123456789:2",
     {ok(9.0), ok(1.0), ok(123456789.0), ok(2.0)}},
    {"a slash ends the fraction", "0.5/1 0.1234567890/2", {ok(0.5), ok(1.0), ok(0.123456789), ok(2.0)}},
    {"a colon ends the fraction", "0.9:1 0.123456789:2", {ok(0.9), ok(1.0), ok(0.123456789), ok(2.0)}},
    {"a slash ends the exponent", "1e10/1 1e20/2", {ok(1e10), ok(1.0), ok(1e20), ok(2.0)}},
    {"a colon ends the exponent", "1e9:1 1e19:2", {ok(1e9), ok(1.0), ok(1e19), ok(2.0)}},
};
INSTANTIATE_TEST_SUITE_P(Separators, RealReader, ::testing::ValuesIn(separatorCases), nameFromWhat());

const realCase endOfFileCases[] = {
    {"a line feed after the last number", "3.25\n", {ok(3.25), noNumber, failed, failed}},
    {"nothing after the last number", "2", {ok(2.0), failed}},
    {"an exponent mark as the last character", "1.5e", {ok(1.5), failed}},
    // Fewer than a word's eight bytes left: the digits are taken one by one.
    {"a slash in the last bytes ends the integer digits", "10/x", {ok(10.0), noNumber, noNumber, failed}},
    {"a colon in the last bytes ends the integer digits", "19:x", {ok(19.0), noNumber, noNumber, failed}},
    {"a slash in the last bytes ends the fraction", "0.10/x", {ok(0.1), noNumber, noNumber, failed}},
    {"a colon in the last bytes ends the fraction", "0.19:x", {ok(0.19), noNumber, noNumber, failed}},
    {"an empty file", "", {noNumber, failed}},
    {"only whitespace", "  \n", {noNumber, failed}},
};
INSTANTIATE_TEST_SUITE_P(EndOfFile, RealReader, ::testing::ValuesIn(endOfFileCases), nameFromWhat());

// Exponents at the edge of 64 bits, where the written exponent stops
// growing: whatever the digits before the 'e', the power is far beyond the
// range, so any digit other than zero overflows to infinity, as strtod
// gives it, and zeros stay zero.
const std::string int64Largest = "9223372036854775807";
const std::string int64Beyond = "9223372036854775808";
const std::string int64BeyondByTwo = "9223372036854775809";
const std::string thirtyZeros(30, '0');

const realCase exponentEdgeCases[] = {
    {"an exponent of 2^63 less one overflows", "1e" + int64Largest + " 2", {ok(infinity), ok(2.0)}},
    {"an exponent of 2^63 overflows", "1e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"an exponent of 2^63 plus one overflows", "1e" + int64BeyondByTwo + " 2", {ok(infinity), ok(2.0)}},
    {"an exponent of 2^63 and more digits overflows", "1e" + int64Beyond + thirtyZeros + " 2", {ok(infinity), ok(2.0)}},
    {"an exponent of 2^63 less one and more digits overflows",
     "1e" + int64Largest + "9" + int64Largest + " 2",
     {ok(infinity), ok(2.0)}},
    {"leading zeros before an exponent of 2^63", "1e" + thirtyZeros + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"several digits times 10^(2^63)", "123e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"a fraction times 10^(2^63 less one)", "123.456e" + int64Largest + " 2", {ok(infinity), ok(2.0)}},
    {"a fraction times 10^(2^63)", "123.456e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"a small fraction times 10^(2^63 less one)", "0.0000000001e" + int64Largest + " 2", {ok(infinity), ok(2.0)}},
    {"a small fraction times 10^(2^63)", "0.0000000001e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"a small fraction times 10^(2^63 plus one)", "0.0000000001e" + int64BeyondByTwo + " 2", {ok(infinity), ok(2.0)}},
    {"a long small fraction times 10^(2^63)", "0." + thirtyZeros + "1e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"more than 19 digits times 10^(2^63 less one)",
     "12345678901234567890123e" + int64Largest + " 2",
     {ok(infinity), ok(2.0)}},
    {"more than 19 digits times 10^(2^63)", "12345678901234567890123e" + int64Beyond + " 2", {ok(infinity), ok(2.0)}},
    {"zero times 10^(2^63) stays zero", "0e" + int64Beyond + " 2", {ok(0.0), ok(2.0)}},
    {"a zero fraction times 10^(2^63 plus one) stays zero", "0.000e" + int64BeyondByTwo + " 2", {ok(0.0), ok(2.0)}},
    // No sign after the 'e': the minus sign ends the token, and the power
    // after it is a number of its own.
    {"a minus sign before an exponent of 2^63", "1e-" + int64Beyond, {ok(1.0), ok(9223372036854775808.0)}},
};
INSTANTIATE_TEST_SUITE_P(ExponentEdge, RealReader, ::testing::ValuesIn(exponentEdgeCases), nameFromWhat());

TEST(RealReaderCounters, AdvanceOverTheTokenAndItsEndCharacter)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", "\n 1.5e3\n2.5,"));
    const fileInfo& record = *fileTable[static_cast<std::size_t>(handle)];
    expectRead(handle, ok(1500.0), 0);
    EXPECT_EQ(record.line(), 3);
    EXPECT_EQ(record.column(), 0);
    expectRead(handle, ok(2.5), 1);
    EXPECT_EQ(record.line(), 3);
    EXPECT_EQ(record.column(), 4);
}

// The reference: the C library's conversion in the "C" locale, which rounds
// correctly to nearest.
double referenceConversion(const std::string& token)
{
#ifdef _WIN32
    static const _locale_t cLocale = _create_locale(LC_ALL, "C");
    return _strtod_l(token.c_str(), nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(token.c_str(), nullptr, cLocale);
#endif
}

// Integer and fraction digits of every length up to 20, ended by each
// neighbour of the digit range in ASCII and by a blank, with enough of the
// file after them that the buffered path reads them a word at a time: the
// value as the C library converts the token, the end consumed, the next
// number read from right after it.
TEST(RealReaderLengths, EveryLengthAndEndReadsItsValueAndLeavesTheNextNumber)
{
    const std::string digits = "98765432109876543210";
    const std::string rest = " 7 7 7 7 7 7 7 7 7 7";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        for (const std::string& token : {digits.substr(0, length), "0." + digits.substr(0, length)}) {
            for (const std::string end : {"/", ":", " "}) {
                SCOPED_TRACE("token " + token + ", end " + end);
                expectTokens(realCase{"", token + end + rest, {ok(referenceConversion(token)), ok(7.0)}});
            }
        }
    }
}

struct hardCase {
    const char* what;
    std::string token;
};

void PrintTo(const hardCase& c, std::ostream* out)
{
    *out << c.what;
}

class RealReaderConversion : public ::testing::TestWithParam<hardCase> {};

TEST_P(RealReaderConversion, MatchesTheCLocaleConversionBitForBit)
{
    const std::string& token = GetParam().token;
    const double expected = referenceConversion(token);
    // First in the file the token is read character by character; after a
    // leading token, from the buffer. The token after it shows that it was
    // read whole.
    for (const std::string lead : {"", "1 "}) {
        scratchDir dir;
        const int32_t handle = openOrFail(dir.write("numbers.txt", lead + token + " 2\n"));
        double value = untouched;
        if (!lead.empty()) {
            ASSERT_EQ(getDouble(handle, &value), 1);
        }
        ASSERT_EQ(getDouble(handle, &value), 1);
        expectSameDouble(value, expected,
                         GetParam().what + (lead.empty() ? std::string(", first") : ", after a token"));
        ASSERT_EQ(getDouble(handle, &value), 1);
        EXPECT_EQ(value, 2.0) << "the next call must start after the token";
        closeFileHandle(handle);
    }
}

// d.ddd times ten to the power -exponent, written without an exponent: the
// token has no room for a sign after its 'e'.
std::string tiny(const std::string& digits, std::size_t exponent)
{
    return "0." + std::string(exponent - 1, '0') + digits;
}

// Halfway between 1 and the next double, then zeros and a final 1 as the
// token's `length`th character: only that last digit makes it round up.
std::string halfwayDecidedAt(std::size_t length)
{
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    return halfway + std::string(length - halfway.size() - 1, '0') + "1";
}

// The midpoint between two doubles with the most significant digits:
// (2^54 - 1) * 2^-1075, which is (2^54 - 1) * 5^1075 / 10^1075, written out
// (768 significant digits).
std::string longestMidpoint()
{
    std::string digits = std::to_string((std::uint64_t{1} << 54) - 1); // most significant first
    for (int i = 0; i < 1075; ++i) {
        unsigned carry = 0;
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            const unsigned product = static_cast<unsigned>(*d - '0') * 5 + carry;
            *d = static_cast<char>('0' + product % 10);
            carry = product / 10;
        }
        if (carry != 0) {
            digits.insert(digits.begin(), static_cast<char>('0' + carry));
        }
    }
    return "0." + std::string(1075 - digits.size(), '0') + digits;
}

const std::string zeros300(300, '0');
const std::string ones400(400, '1');

const hardCase hardCases[] = {
    {"one tenth", "0.1"},
    {"a value of 17 significant digits", "0.30000000000000004"},
    {"2 to the 53 plus 1 rounds to even", "9007199254740993"},
    {"2 to the 53 plus 3 rounds to even", "9007199254740995"},
    {"exactly halfway above one rounds to even", "1.00000000000000011102230246251565404236316680908203125"},
    {"just above halfway above one rounds up",
     "1.00000000000000011102230246251565404236316680908203125000000000000000001"},
    {"more than 17 significant digits", "123456789012345678901234567890"},
    {"the largest double", "1.7976931348623157e308"},
    {"just below halfway above the largest double", "1.7976931348623158e308"},
    {"beyond halfway above the largest double overflows", "1.7976931348623159e308"},
    {"exactly halfway above the largest double overflows",
     "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664"
     "90179775872070963302864166928879109465555478519404026306574886715058206819089020007083"
     "83676273854845817711531764475730270069855571366959622842914819860834936475292719074168"
     "444365510704342711559699508093042880177904174497792"},
    {"far beyond the range overflows", "1e400"},
    // The fast conversion covers the powers of ten from -342 to 308, and
    // from -27 to 55 its table is exact.
    {"a power of -27", tiny("1", 27)},
    {"19 digits times a power of -27", "0.000000001234567890123456789"},
    {"a power of -28", tiny("1", 28)},
    {"19 digits times a power of -28", "0.0000000001234567890123456789"},
    {"a power of 55", "1e55"},
    {"19 digits times a power of 55", "9999999999999999999e55"},
    {"a power of 56", "1e56"},
    {"19 digits times a power of 56", "9999999999999999999e56"},
    {"a power of 308", "1e308"},
    {"19 digits times a power of 308 overflows", "9999999999999999999e308"},
    {"a power of 309 overflows", "1e309"},
    {"19 digits times a power of -342 are a subnormal", tiny("9999999999999999999", 324)},
    {"a power of -342 underflows", tiny("1", 342)},
    {"19 digits times a power of -343 underflow to zero", tiny("9999999999999999999", 325)},
    {"a subnormal that rounds up to the smallest normal", tiny("22250738585072012", 308)},
    {"the smallest normal double", tiny("22250738585072014", 308)},
    {"a hard case near the smallest normal", tiny("22250738585072011", 308)},
    {"the smallest subnormal", tiny("49406564584124654", 324)},
    {"a subnormal", tiny("15", 310)},
    {"just above half the smallest subnormal", tiny("24703282292062328", 324)},
    {"just below half the smallest subnormal underflows", tiny("24703282292062327", 324)},
    {"far below the range underflows to zero", tiny("1", 400)},
    {"the last digit that fits 255 characters decides", halfwayDecidedAt(255)},
    {"the first digit beyond 255 characters decides", halfwayDecidedAt(256)},
    {"the 800th significant digit decides", halfwayDecidedAt(801)},
    {"the 801st significant digit decides", halfwayDecidedAt(802)},
    {"exactly halfway with a thousand zeros after it rounds to even",
     "1.00000000000000011102230246251565404236316680908203125" + std::string(1000, '0')},
    {"a digit far beyond the read block decides", halfwayDecidedAt(70000)},
    {"the midpoint with the most digits rounds to even", longestMidpoint()},
    {"just above the midpoint with the most digits", longestMidpoint() + "1"},
    {"just below the midpoint with the most digits", longestMidpoint().substr(0, 1075 + 1) + "99999"},
    {"a long fraction of zeros", "0." + zeros300 + "1"},
    {"a long run of digits", ones400 + ".5"},
    {"a long run of digits overflows", "1" + zeros300 + "0000000000"},
    {"a long exponent", "1e" + zeros300 + "5"},
    {"an exponent of more than 19 digits overflows", "1e99999999999999999999"},
    {"a long fraction of zeros times an exponent", "0." + zeros300 + zeros300 + "1e620"},
    {"a long exponent of zeros then a fraction", "0." + zeros300 + "e" + zeros300},
};
INSTANTIATE_TEST_SUITE_P(HardCases, RealReaderConversion, ::testing::ValuesIn(hardCases), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
