// getReal and getInt64: every sign and exponent form, the words, the range
// edges and the malformed tokens, each read first in the file and after a
// leading token (character by character, then from the buffer). getReal's
// values are checked bit for bit against the C library's conversion of the
// same text, and so are the decimal forms of the peers' number corpora.

#include "corpus_numbers.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tokenfile::testing {
namespace {

// The output variable holds this value before a read. Finding it there afterwards shows that a
// failed read wrote nothing, which a plain zero could not show, since some failures do write 0.
constexpr double untouchedReal = tokenReader<double>::untouched;
constexpr int64_t untouchedInt = tokenReader<int64_t>::untouched;
const std::wstring realExpected = L"Digit, sign or '.' expected\n";
const std::wstring int64Expected = L"Digit or sign expected\n";
// The messages from here to the range one belong to tokens that had begun and then broke off or
// did not fit; the expected output value with them is the untouched one.
const std::wstring signAlone = L"Digit expected after sign\n";
const std::wstring pointAlone = L"Digit expected next to '.'\n";
const std::wstring exponentEmpty = L"Digit expected in exponent\n";
const std::wstring unfinishedWord = L"\"inf\", \"infinity\" or \"nan\" expected\n";
const std::wstring outOfRange = L"Number out of 64-bit range\n";
// Expected from a read made after an earlier one has already met the end of the file.
const std::wstring readError = L"error reading file";

// The reference: glibc's strtod in the "C" locale where there is one; on
// Windows the runtime's, in the "C" locale too, for the numbers (the 32-bit
// standard library's from_chars rounds some of them wrong), and from_chars
// for the words, which the runtime does not read.
double referenceConversion(const std::string& token)
{
#ifdef _WIN32
    // Created on the first call and kept for the rest of the process, so thousands of conversions
    // share one locale object.
    static const _locale_t cLocale = _create_locale(LC_ALL, "C");
    const char* first = token.c_str();
    // from_chars accepts a minus sign but no plus sign, so the sign is stepped over here and a
    // minus is put back on the result below.
    if (*first == '+' || *first == '-') {
        ++first;
    }
    // The first character after the sign is enough to tell a word from a number. A number goes to
    // the runtime with its sign, so "-0" gives -0.0.
    if (*first != 'i' && *first != 'I' && *first != 'n' && *first != 'N') {
        return _strtod_l(token.c_str(), nullptr, cLocale);
    }
    double value = 0.0;
    std::from_chars(first, token.c_str() + token.size(), value);
    // For "-inf", first points at "inf", from_chars gives infinity and the negation makes it minus
    // infinity. A NaN is negated in the same way, which matters because its sign is part of the
    // bits.
    return token[0] == '-' ? -value : value;
#else
    // Plain strtod would follow the process's current locale, where the decimal point may be
    // another character.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(token.c_str(), nullptr, cLocale);
#endif
}

// A token and, when it is malformed, the message its read records; the
// number after it shows where the read stopped.
struct signedRealCase {
    const char* what;
    std::string token;
    // Empty for a well-formed token; this alone decides whether the test expects a value or a
    // failure.
    std::wstring message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const signedRealCase& c, std::ostream* out)
{
    *out << c.what;
}

class SignedReal : public ::testing::TestWithParam<signedRealCase> {};

TEST_P(SignedReal, ReadsAsStrtodOrFailsAndConsumesTheToken)
{
    const signedRealCase& c = GetParam();
    // The reference is asked only for well-formed tokens. A malformed one must return 0, leave the
    // output as it was and record its message: "1e+" becomes the file "1e+ 2", whose first read
    // fails with the exponent message and whose second gives 2.0.
    const tokenRead<double> first = c.message.empty() ? tokenRead<double>{1, referenceConversion(c.token), L""}
                                                      : tokenRead<double>{0, untouchedReal, c.message};
    // The reader is named explicitly because the default one for double calls getDouble, which
    // takes no signs.
    expectTokens<double, signedRealReader>({c.what, c.token + " 2", {first, {1, 2.0, L""}}});
}

// Must stay above the tables that use it: strings at namespace scope in one file are initialised
// in the order of their definitions.
const std::string zeros30(30, '0');

// The expected values come from the reference, so a row needs only its text. Some rows balance a
// long fraction against the exponent: thirty zeros and a 1 are 10^-31, and times 10^30 that is
// 0.1. Others rest on ties: 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to
// the even 9007199254740992. "-1e-400" must keep its sign and give -0.0.
const signedRealCase wellFormedCases[] = {
    {"a plus sign", "+1", L""},
    {"a minus sign", "-1", L""},
    {"minus zero", "-0", L""},
    {"minus zero with a fraction", "-0.000", L""},
    {"a signed fraction without integer digits", "-.5", L""},
    {"a signed point without fraction digits", "+5.", L""},
    {"an exponent with a plus sign", "1e+5", L""},
    {"an exponent with a minus sign", "1E-5", L""},
    {"both signs", "-2.5e-3", L""},
    {"numpy's default format", "1.234500000000000000e+02", L""},
    {"numpy's default format, negative", "-5.000000000000000000e-01", L""},
    {"printf's %e of a small number", "-9.881312916824931e-324", L""},
    {"the smallest subnormal", "4.9406564584124654e-324", L""},
    {"just above half the smallest subnormal", "-2.4703282292062328e-324", L""},
    {"just below half the smallest subnormal", "2.4703282292062327e-324", L""},
    {"below the range, negative", "-1e-400", L""},
    {"far below the range", "1e-9223372036854775808", L""},
    {"the largest double", "1.7976931348623157e+308", L""},
    {"the largest double's midpoint rounds to infinity", "-1.7976931348623158079e+308", L""},
    {"beyond the range", "1e+309", L""},
    {"far beyond the range, negative", "-1e9223372036854775807", L""},
    {"the smallest normal", "2.2250738585072014e-308", L""},
    {"halfway between two doubles, negative", "-9007199254740993", L""},
    {"more than 19 digits, signed exponent", "-12345678901234567890123e-5", L""},
    {"a long fraction, signed exponent", "+0." + zeros30 + "1e+30", L""},
    {"digits of 0.1 beyond the 19th", "-0.1000000000000000055511151231257827", L""},
    {"inf", "inf", L""},
    {"minus inf", "-inf", L""},
    {"INF, plus", "+INF", L""},
    {"infinity", "Infinity", L""},
    {"infinity, mixed case, minus", "-iNfInItY", L""},
    {"nan", "nan", L""},
    {"minus nan", "-NaN", L""},
    {"NAN, plus", "+NAN", L""},
};
INSTANTIATE_TEST_SUITE_P(WellFormed, SignedReal, ::testing::ValuesIn(wellFormedCases), nameFromWhat());

// The character that breaks a token is consumed with it: in "+- 2" the minus is gone, or the next
// read would fail on a sign alone instead of giving 2.0. After a point without digits the exponent
// is consumed too, so "-.e5 2" continues at 2 and not at 5.
const signedRealCase malformedCases[] = {
    {"a minus sign alone", "-", signAlone},
    {"a plus sign before a letter", "+x", signAlone},
    {"two signs", "+-", signAlone},
    {"a point alone", ".", pointAlone},
    {"a signed point alone", "-.", pointAlone},
    {"a point and an exponent", "-.e5", pointAlone},
    {"an exponent mark and no digit", "1e", exponentEmpty},
    {"an exponent sign and no digit", "1e+", exponentEmpty},
    {"an exponent sign before a letter", "2.5E-x", exponentEmpty},
    {"part of infinity", "infin", unfinishedWord},
    {"part of nan", "na", unfinishedWord},
    {"one letter of nan", "-n", unfinishedWord},
};
INSTANTIATE_TEST_SUITE_P(Malformed, SignedReal, ::testing::ValuesIn(malformedCases), nameFromWhat());

using realCase = tokenCase<double>;
// For files whose reads have to be listed one by one, with literal expected values instead of the
// reference's.
class SignedRealShapes : public ::testing::TestWithParam<realCase> {};

TEST_P(SignedRealShapes, ReadTheTokensOfTheFile)
{
    expectTokens<double, signedRealReader>(GetParam());
}

constexpr double infinity = std::numeric_limits<double>::infinity();

tokenRead<double> ok(double value)
{
    return {1, value, L""};
}
// A character that cannot start a number, or the end of the file before any token, sets the output
// to 0.0, unlike a token that breaks off later.
const tokenRead<double> notStarted{0, 0.0, realExpected};
const tokenRead<double> failedReal{0, untouchedReal, readError};

// One end character is consumed with each token, which explains the second values: in "3-4" the
// minus is used up and 4 is positive, in "1e-2.5" the point is used up after 0.01 and 5 remains.
// At the end of the file it makes a difference too: after a final line feed one read still reports
// that no number starts, while a lone "-" runs into the end itself, so the very next read is the
// read error.
const realCase shapeCases[] = {
    // The character after a word that is not one of its letters ends it.
    {"a letter after inf", "infx 2", {ok(infinity), ok(2.0)}},
    {"a letter after infinity", "infinityy 2", {ok(infinity), ok(2.0)}},
    {"a sign before the exponent mark", "-e5", {{0, untouchedReal, signAlone}, ok(5.0)}},
    {"a letter after nan", "nanq 2", {ok(std::numeric_limits<double>::quiet_NaN()), ok(2.0)}},
    {"a letter cannot start a number", "x 2", {notStarted, ok(2.0)}},
    {"a second separator", "1,,2", {ok(1.0), notStarted, ok(2.0)}},
    {"the exponent takes one sign", "1e+-5", {{0, untouchedReal, exponentEmpty}, ok(5.0)}},
    {"a point after the exponent ends the number", "1e-2.5", {ok(0.01), ok(5.0)}},
    {"hexadecimal floats are not a form", "0x1p3", {ok(0.0), ok(1.0), ok(3.0)}},
    {"a sign after the number's digits ends it", "3-4", {ok(3.0), ok(4.0)}},
    {"the separators of a savetxt line", "1.0e+00 -2.0e-01\n", {ok(1.0), ok(-0.2), notStarted, failedReal}},
    {"a sign as the last character", "-", {{0, untouchedReal, signAlone}, failedReal}},
    {"an empty file", "", {notStarted, failedReal}},
};
INSTANTIATE_TEST_SUITE_P(Shapes, SignedRealShapes, ::testing::ValuesIn(shapeCases), nameFromWhat());

using int64Case = tokenCase<int64_t>;
class Int64Reader : public ::testing::TestWithParam<int64Case> {};

TEST_P(Int64Reader, ReadsTheTokensOfTheFile)
{
    expectTokens(GetParam());
}

tokenRead<int64_t> okInt(int64_t value)
{
    return {1, value, L""};
}
// A number out of range is not clamped to the nearest limit; the output stays as it was.
const tokenRead<int64_t> beyond{0, untouchedInt, outOfRange};
const tokenRead<int64_t> failedInt{0, untouchedInt, readError};
constexpr int64_t largest = std::numeric_limits<int64_t>::max();
constexpr int64_t smallest = std::numeric_limits<int64_t>::min();

// The limits are not symmetric: 9223372036854775808 is accepted only after a minus sign.
// 10000000000000000000 still fits an unsigned 64-bit integer, so a check for unsigned wraparound
// alone would let it through. Leading zeros must not count towards the length, and a run of 70000
// digits must be consumed whole for the 1 after it to be read.
const int64Case int64Cases[] = {
    {"ten digits beyond 32 bits", "9999999999 1", {okInt(9999999999), okInt(1)}},
    {"the largest value", "9223372036854775807 1", {okInt(largest), okInt(1)}},
    {"one past the largest", "9223372036854775808 1", {beyond, okInt(1)}},
    {"the largest with a plus sign", "+9223372036854775807 1", {okInt(largest), okInt(1)}},
    {"the smallest value", "-9223372036854775808 1", {okInt(smallest), okInt(1)}},
    {"one past the smallest", "-9223372036854775809 1", {beyond, okInt(1)}},
    {"twenty digits", "10000000000000000000 1", {beyond, okInt(1)}},
    {"far beyond, the whole run consumed", "-" + std::string(70000, '9') + " 1", {beyond, okInt(1)}},
    {"leading zeros before the largest", "-" + zeros30 + "9223372036854775808 1", {okInt(smallest), okInt(1)}},
    {"leading zeros", "0000000000000000000000012 1", {okInt(12), okInt(1)}},
    {"minus zero", "-0 1", {okInt(0), okInt(1)}},
    {"fifteen digits, negative", "-123456789012345 1", {okInt(-123456789012345), okInt(1)}},
    {"sixteen digits, negative", "-1234567890123456 1", {okInt(-1234567890123456), okInt(1)}},
    {"a sign alone", "- 1", {{0, untouchedInt, signAlone}, okInt(1)}},
    {"a plus sign before a letter", "+x 1", {{0, untouchedInt, signAlone}, okInt(1)}},
    {"a sign as the last character", "+", {{0, untouchedInt, signAlone}, failedInt}},
    {"a letter cannot start a number", "x 1", {{0, 0, int64Expected}, okInt(1)}},
    {"a point ends the number", "-3.5", {okInt(-3), okInt(5)}},
    {"an empty file", "", {{0, 0, int64Expected}, failedInt}},
    {"a line feed after the last number", "-7\n", {okInt(-7), {0, 0, int64Expected}, failedInt}},
};
INSTANTIATE_TEST_SUITE_P(Tokens, Int64Reader, ::testing::ValuesIn(int64Cases), nameFromWhat());

// The decimal forms of the peers' number corpora, picked at configure time
// into one token a line (corpus_numbers.h): each read back bit for bit as
// the reference converts it, and each integer as strtoll does.
std::vector<std::string> corpusLines(const char* text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed and yields no extra empty line after a final one, so an empty
    // text gives an empty vector, which the callers take as a missing corpus.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SignedCorpora, RealsReadAsTheReferenceConvertsThem)
{
    const std::vector<std::string> tokens = corpusLines(corpusReals);
    if (tokens.empty()) {
        // GTEST_SKIP returns from the test body, so nothing below runs without a corpus.
        GTEST_SKIP() << "the number corpora were not found at configure time";
    }
    scratchDir dir;
    // The file holds the same text that was split into tokens, so the nth read belongs to the nth
    // token.
    const int32_t handle = openOrFail(dir.write("reals.txt", corpusReals));
    std::size_t wrong = 0;
    for (const std::string& token : tokens) {
        double value = untouchedReal;
        // The bits are compared only when the read succeeded. Equality of doubles would accept 0.0
        // for -0.0 and reject a NaN that matches.
        const bool same = getReal(handle, &value) == 1
            && std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(referenceConversion(token));
        // The count goes up for each mismatch, but only the first ten are printed, so a broad
        // failure stays readable and the total below is still right.
        if (!same && ++wrong <= 10) {
            ADD_FAILURE() << token << " read as " << value;
        }
    }
    // With the last token and its line feed consumed no data may be left; otherwise the reads and
    // the tokens have drifted apart.
    int32_t atEnd = 0;
    EXPECT_EQ(getEndOfData(handle, &atEnd), 1);
    EXPECT_EQ(atEnd, 1);
    EXPECT_EQ(wrong, 0U) << "of " << tokens.size();
    closeFileHandle(handle);
}

TEST(SignedCorpora, IntegersReadAsStrtollReadsThem)
{
    const std::vector<std::string> tokens = corpusLines(corpusInts);
    if (tokens.empty()) {
        GTEST_SKIP() << "the number corpora were not found at configure time";
    }
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("integers.txt", corpusInts));
    for (const std::string& token : tokens) {
        // strtoll sets errno on overflow but does not clear it on success, so an ERANGE from an
        // earlier token would otherwise stick.
        errno = 0;
        const long long expected = std::strtoll(token.c_str(), nullptr, 10);
        const bool inRange = errno != ERANGE;
        int64_t value = untouchedInt;
        EXPECT_EQ(getInt64(handle, &value), inRange ? 1 : 0) << token;
        // On overflow strtoll returns the nearest limit, which is not what getInt64 is held to:
        // the output must be untouched.
        EXPECT_EQ(value, inRange ? expected : untouchedInt) << token;
    }
    closeFileHandle(handle);
}

// Random doubles of both signs and every magnitude, written by the C
// library's printf as "%.17g" and "%e" would write a table: "%.17g" gives
// each double back exactly, and "%.6e" a value that must match the
// reference's reading of the same text.
TEST(SignedPrintf, RandomDoublesWrittenByPrintfReadBackBitForBit)
{
    // A fixed seed, with an engine whose sequence the C++ standard defines, gives the same numbers
    // on each run and platform.
    std::mt19937_64 bits(20270104);
    std::vector<double> values;
    std::string exact;
    std::string shortForm;
    std::vector<std::string> shortTokens;
    while (values.size() < 20000) {
        // Random bits rather than a random value: the exponent field is then spread evenly, so
        // tiny and huge magnitudes are as frequent as those near one.
        const double value = std::bit_cast<double>(bits());
        // A NaN differs from itself, and infinity minus infinity is NaN, which differs from 0.0; a
        // finite value gives exactly 0.0 and is kept.
        if (value != value || value - value != 0.0) {
            continue; // NaN and infinity: printf spells them its own way
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        exact += text;
        // The size is taken before the value is added, so sizes 3, 7, 11 and so on end a line:
        // four numbers a line, with blanks between them.
        exact += values.size() % 4 == 3 ? '\n' : ' ';
        std::snprintf(text, sizeof text, "%.6e", value);
        // Seven significant digits do not identify the double, so the text is kept and converted
        // by the reference later, instead of comparing with the value itself.
        shortTokens.emplace_back(text);
        shortForm += text;
        shortForm += '\t';
        values.push_back(value);
    }
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("exact.txt", exact));
    for (const double expected : values) {
        double value = untouchedReal;
        // A fatal assertion: the test stops at the first wrong read instead of reporting thousands
        // of follow-up failures.
        ASSERT_EQ(getReal(handle, &value), 1);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << expected;
    }
    closeFileHandle(handle);
    const int32_t rounded = openOrFail(dir.write("rounded.txt", shortForm));
    for (const std::string& token : shortTokens) {
        double value = untouchedReal;
        ASSERT_EQ(getReal(rounded, &value), 1);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(referenceConversion(token)))
            << token;
    }
    closeFileHandle(rounded);
}

} // namespace
} // namespace tokenfile::testing
