// getInt: whitespace skipping, the consumed end character, the end-of-file
// sequence, long runs and the 32-bit range, and the line and column counters.
// Mixed with getLine: line_reader_tests; a null value: null_argument_tests.

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

using intRead = tokenRead<int32_t>;
using intCase = tokenCase<int32_t>;

constexpr int32_t untouched = tokenReader<int32_t>::untouched;
const std::wstring digitExpected = L"Digit expected\n";
const std::wstring readError = L"error reading file";

intRead ok(int32_t value)
{
    return {1, value, L""};
}
const intRead noDigit{0, 0, digitExpected};
const intRead failed{0, untouched, readError};

class IntegerReader : public ::testing::TestWithParam<intCase> {};

TEST_P(IntegerReader, ReadsTheTokensOfTheFile)
{
    expectTokens(GetParam());
}

const intCase separatorCases[] = {
    {"blanks, tabs and line ends are skipped", " \t\n\v\f\r42 \t\n7", {ok(42), ok(7)}},
    {"a comma separates and is consumed", "12,34", {ok(12), ok(34), failed}},
    {"a second comma is an empty token", "12,,34", {ok(12), noDigit, ok(34)}},
    {"any other character separates", "1;2x3_4", {ok(1), ok(2), ok(3), ok(4)}},
    {"a minus sign is no digit", "-5", {noDigit, ok(5)}},
    {"a plus sign is no digit", "+5", {noDigit, ok(5)}},
    {"a point ends the number", "3.5", {ok(3), ok(5)}},
    {"a letter ends the number", "12a5", {ok(12), ok(5)}},
    {"a letter before the digits is consumed", "x5", {noDigit, ok(5)}},
    // The neighbours of the digit range in ASCII, after nines and zeros, one
    // digit and several.
    {"a slash, the byte before '0', ends the number", "120/5 0/9", {ok(120), ok(5), ok(0), ok(9)}},
    {"a colon, the byte after '9', ends the number", "129:5 9:0", {ok(129), ok(5), ok(9), ok(0)}},
#ifndef _WIN32
    // Decoded as UTF-8, the two bytes are one character.
    // clang-format off
    {"a non-ASCII character separates", "1\xc3\xa9" "2", {ok(1), ok(2), failed}},
// clang-format on
#endif
};
INSTANTIATE_TEST_SUITE_P(Separators, IntegerReader, ::testing::ValuesIn(separatorCases), nameFromWhat());

const intCase endOfFileCases[] = {
    {"a line feed after the last number", "12\n", {ok(12), noDigit, failed, failed}},
    {"nothing after the last number", "12", {ok(12), failed, failed}},
    {"an empty file", "", {noDigit, failed, failed}},
    {"only whitespace", " \n\t ", {noDigit, failed}},
    {"a separator as the last character", "12a", {ok(12), noDigit, failed}},
    // Fewer than a word's eight bytes left: the digits are taken one by one.
    {"a slash in the last bytes ends the number", "10/x", {ok(10), noDigit, noDigit, failed}},
    {"a colon in the last bytes ends the number", "19:x", {ok(19), noDigit, noDigit, failed}},
};
INSTANTIATE_TEST_SUITE_P(EndOfFile, IntegerReader, ::testing::ValuesIn(endOfFileCases), nameFromWhat());

const std::string threeHundredZeros(300, '0');
const std::string threeHundredOnes(300, '1');
// Longer than the stream's block, so that the run is read in pieces.
const std::string seventyThousandZeros(70000, '0');

const intCase valueCases[] = {
    {"zero", "0", {ok(0)}},
    {"leading zeros count for nothing", "007", {ok(7)}},
    {"three hundred zeros and a 7", threeHundredZeros + "7 8", {ok(7), ok(8)}},
    {"a run longer than a read block", seventyThousandZeros + "42 9", {ok(42), ok(9)}},
    {"the largest value", "2147483647", {ok(2147483647)}},
    {"just beyond the range saturates", "2147483648", {ok(2147483647)}},
    {"beyond 32 unsigned bits saturates", "4294967296", {ok(2147483647)}},
    {"19 digits, the longest run taken at once", "9999999999999999999 1", {ok(2147483647), ok(1)}},
    {"20 digits, 2^64, saturates", "18446744073709551616 1", {ok(2147483647), ok(1)}},
    {"21 digits saturate", "100000000000000000000 1", {ok(2147483647), ok(1)}},
    {"20 digits with leading zeros", "00000000000000000042", {ok(42)}},
    {"far beyond 64 bits saturates", "99999999999999999999999", {ok(2147483647)}},
    {"a run of 300 digits is read whole", threeHundredOnes + ",5", {ok(2147483647), ok(5)}},
    {"leading zeros before a large value", threeHundredZeros + "2147483647", {ok(2147483647)}},
};
INSTANTIATE_TEST_SUITE_P(Values, IntegerReader, ::testing::ValuesIn(valueCases), nameFromWhat());

// Numbers of every length up to 20 digits, each with every kind of end and
// enough of the file after it that the reader sees a whole vector of bytes
// from the number's first digit on: the value saturated at 2147483647, the
// end consumed, the next number read from right after it.
TEST(IntegerReaderLengths, EveryLengthAndEndReadsItsValueAndLeavesTheNextNumber)
{
    const std::string digits = "12345678901234567890";
    const std::vector<std::string> ends = {
        " ",        "\n", "\t", ",", "x", ".",
        "/", // the byte before '0'
        ":", // the byte after '9'
#ifndef _WIN32
        "\xc3\xa9", // one character, decoded as UTF-8
#endif
    };
    const std::string rest = " 7 7 7 7 7 7 7 7 7 7";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        // Nines, a one and zeros, zeros and a five, and two runs of every
        // digit (built in place: GCC 12 warns falsely, -Wrestrict, on sums
        // of temporary strings).
        std::vector<std::string> numbers = {std::string(length, '9'), std::string(length - 1, '0'),
                                            std::string(length - 1, '0'), digits.substr(0, length),
                                            digits.substr(digits.size() - length)};
        numbers[1].insert(numbers[1].begin(), '1');
        numbers[2].push_back('5');
        for (const std::string& number : numbers) {
            // The expected value, digit by digit, saturating.
            std::uint64_t value = 0;
            for (const char digit : number) {
                value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(digit - '0'), INT32_MAX + 1ULL);
            }
            const int32_t expected = static_cast<int32_t>(std::min<std::uint64_t>(value, INT32_MAX));
            for (const std::string& end : ends) {
                SCOPED_TRACE("number " + number + ", end byte " + std::to_string(static_cast<unsigned char>(end[0])));
                expectTokens(intCase{"", number + end + rest, {ok(expected), ok(7)}});
            }
        }
    }
}

// The counters after a number of getInt calls.
struct counterCase {
    const char* what;
    std::string text;
    int calls;
    int32_t line;
    int32_t column;
};

void PrintTo(const counterCase& c, std::ostream* out)
{
    *out << c.what;
}

class IntegerReaderCounters : public ::testing::TestWithParam<counterCase> {};

TEST_P(IntegerReaderCounters, AdvanceWithEveryCharacterTaken)
{
    const counterCase& c = GetParam();
    SCOPED_TRACE(c.what);
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", c.text));
    for (int call = 0; call < c.calls; ++call) {
        int32_t value = 0;
        getInt(handle, &value);
    }
    const fileInfo& record = *fileTable[static_cast<std::size_t>(handle)];
    EXPECT_EQ(record.line(), c.line);
    EXPECT_EQ(record.column(), c.column);
}

const counterCase counterCases[] = {
    {"a fresh record", "12", 0, 1, 0},
    {"a number ended by a line feed", " 12\n", 1, 2, 0},
    {"a number ended by a blank", "12 34", 1, 1, 3},
    {"the end-of-file mark counts as a column", "12 34", 2, 1, 6},
    {"skipped line feeds", "\n\n7,", 1, 3, 2},
    {"a failed read at the end takes nothing", "", 3, 1, 1},
    // clang-format off
    {"a non-ASCII separator is one column", "1\xc3\xa9" "2", 1, 1, 2},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Counters, IntegerReaderCounters, ::testing::ValuesIn(counterCases), nameFromWhat());

TEST(IntegerReaderCounters, GoOnFromWhereGetLineLeftThem)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", "abc\n12 "));
    wchar_t line[16];
    ASSERT_EQ(getLine(handle, line, 16), 1);
    expectRead(handle, ok(12), 0);
    const fileInfo& record = *fileTable[static_cast<std::size_t>(handle)];
    EXPECT_EQ(record.line(), 2);
    EXPECT_EQ(record.column(), 3);
}

} // namespace
} // namespace tokenfile::testing
