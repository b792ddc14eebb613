// getInts, getDoubles, getReals and getInt64s: on a table of files, each array call of every size
// against the same number of single calls on a second handle of the same
// file, value for value, result, stored count, message and position, round
// after round past the end; and the arguments that allow no read.

#include "boundary/file_table.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

// A single reader and its array call (__stdcall on 32-bit Windows).
template <typename Value>
struct readerPair {
    int32_t(TOKENFILE_CALL* single)(int32_t, Value*);
    int32_t(TOKENFILE_CALL* array)(int32_t, Value*, int32_t, int32_t*);
};

const readerPair<int32_t> integers{getInt, getInts};
const readerPair<double> reals{getDouble, getDoubles};
const readerPair<double> signedReals{getReal, getReals};
const readerPair<std::int64_t> int64s{getInt64, getInt64s};

// What each array call and the single calls beside it are asked for.
const int32_t counts[] = {1, 2, 3, 5, 8, 64, 4096};

// Where the message stood before a call: a failure of another kind, so that
// a call that fails but records nothing, or the wrong thing, shows.
void markMessage()
{
    closeFileHandle(-1);
}

struct position {
    std::int64_t line;
    std::int64_t column;
    bool operator==(const position&) const = default;
};

position positionOf(int32_t handle)
{
    const fileInfo* record = fileTable[static_cast<std::size_t>(handle)];
    return {record->line(), record->column()};
}

std::ostream& operator<<(std::ostream& out, const position& p)
{
    return out << "line " << p.line << ", column " << p.column;
}

template <typename Value>
bool sameBits(const Value& a, const Value& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads the file through `arrays` with calls of `count` values and through
// `singles` with as many single calls, stopping each round's singles at the
// first failure as the array call stops; compares every round, and goes on
// until the calls have failed three times (past the end, the read error's
// message every time).
template <typename Value>
void expectArraysReadAsSingles(const readerPair<Value>& calls, int32_t arrays, int32_t singles, int32_t count)
{
    constexpr int guard = 4;
    const Value untouched = static_cast<Value>(-7);
    int failures = 0;
    for (int round = 0; failures < 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "count " << count << ", round " << round);
        std::vector<Value> values(static_cast<std::size_t>(count) + guard, untouched);
        int32_t stored = -1;
        markMessage();
        const int32_t result = calls.array(arrays, values.data(), count, &stored);
        const std::wstring arrayMessage = lastMessage();

        std::vector<Value> expected;
        int32_t expectedResult = 1;
        markMessage();
        for (int32_t i = 0; i < count; ++i) {
            Value value{};
            if (calls.single(singles, &value) == 0) {
                expectedResult = 0;
                break;
            }
            expected.push_back(value);
        }
        const std::wstring singleMessage = lastMessage();

        ASSERT_EQ(result, expectedResult);
        ASSERT_EQ(stored, static_cast<int32_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(sameBits(values[i], expected[i]))
                << "value " << i << ": " << values[i] << ", single " << expected[i];
        }
        for (std::size_t i = expected.size(); i < values.size(); ++i) {
            ASSERT_TRUE(sameBits(values[i], untouched)) << "written past the values stored, at " << i;
        }
        ASSERT_EQ(arrayMessage, singleMessage);
        ASSERT_EQ(positionOf(arrays), positionOf(singles));
        if (result == 0) {
            ++failures;
        }
    }
}

// A file of the table: its bytes, and the encoding it is opened with (none:
// openFileHandle).
struct fileCase {
    const char* what;
    std::string bytes;
    const wchar_t* encoding = nullptr;
};

void PrintTo(const fileCase& c, std::ostream* out)
{
    *out << c.what;
}

int32_t openAs(const std::wstring& name, const wchar_t* encoding)
{
    if (encoding == nullptr) {
        return openOrFail(name);
    }
    int32_t handle = -1;
    EXPECT_EQ(openFileHandleWithEncoding(name.c_str(), encoding, &handle), 1);
    return handle;
}

class ArrayReads : public ::testing::TestWithParam<fileCase> {
protected:
    template <typename Value>
    void expectEveryCount(const readerPair<Value>& calls)
    {
        const std::wstring name = m_Dir.write("numbers.txt", GetParam().bytes);
        for (const int32_t count : counts) {
            const int32_t arrays = openAs(name, GetParam().encoding);
            const int32_t singles = openAs(name, GetParam().encoding);
            expectArraysReadAsSingles(calls, arrays, singles, count);
            closeFileHandle(arrays);
            closeFileHandle(singles);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

    scratchDir m_Dir;
};

TEST_P(ArrayReads, GetIntsReadAsThatManyGetIntCalls)
{
    expectEveryCount(integers);
}

TEST_P(ArrayReads, GetDoublesReadAsThatManyGetDoubleCalls)
{
    expectEveryCount(reals);
}

TEST_P(ArrayReads, GetRealsReadAsThatManyGetRealCalls)
{
    expectEveryCount(signedReals);
}

TEST_P(ArrayReads, GetInt64sReadAsThatManyGetInt64Calls)
{
    expectEveryCount(int64s);
}

// Ten numbers with a token that is no number at `at`, so that each size of
// call meets it at another place of its array.
std::string badTokenAt(int at)
{
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += i == at ? "x" : std::to_string(i * 37) + ".5";
        text += i % 4 == 3 ? "\n" : " ";
    }
    return text;
}

// Numbers of every length across the stream's first block edge, and more
// than the largest count.
std::string pastTheFirstBlock()
{
    std::string text;
    for (unsigned i = 0; text.size() < 70000; ++i) {
        text += std::to_string((i * 2654435761U) >> (i % 32)) + (i % 8 == 7 ? "\n" : " ");
    }
    return text;
}

// Numbers of one width, each of `digits` digits, past the stream's first
// block edge, so that the edge cuts one in the middle of an array while the
// integer loops go by that width.
std::string oneWidthPastTheFirstBlock(int digits)
{
    std::string text;
    for (unsigned i = 0; text.size() < 70000; ++i) {
        std::string number = std::to_string(1000000000U + i * 7919U % 1000000000U).substr(0, digits);
        text += number + (i % 8 == 7 ? "\n" : " ");
    }
    return text;
}

// Runs of a dozen numbers of one width, each run of another width, so
// that the integer loops go by a width and meet the end of it.
std::string runsOfOneWidth()
{
    std::string text;
    for (const int digits : {3, 5, 2, 10, 1, 4, 4}) {
        for (int i = 0; i < 12; ++i) {
            text += std::string(static_cast<std::size_t>(digits), static_cast<char>('1' + i % 9));
            text += i % 5 == 4 ? "\n" : " ";
        }
    }
    return text + "-12 -34 -56 -78 -90 -12 -34 -56 -78 -90 +1\n";
}

const fileCase fileCases[] = {
    {"numbers with a line feed at the end", "1 22 333 4444 55555\n666666 7777777 88888888 999999999 1234567890\n"},
    {"numbers without a line feed at the end", "1 22 333 4444 55555\n666666 7777777 88888888 999999999 1234567890"},
    {"reals of every shape", "3.25 .5 7. . 1e5 1E5 1e 00.000e0000 1.5.3 1e999 1e-5\n0.1 6.02e23\n"},
    {"an empty file", ""},
    {"only whitespace", " \t\n\v\f\r \n"},
    {"a separator as the last character", "12 34a"},
    {"two separators in a row", "12,,34,5\n"},
    {"signs", "-5 +6 -\n"},
    {"signed reals and exponents", "-1.5e-3 +2 -0 1e+5 -.5 2.5E-3 -inf NaN infinity\n"},
    {"malformed signed tokens", "1 - 2 + 3 . 4 1e+ 5 -.e5 6 infin 7 --8\n"},
    {"the ends of the 64-bit range",
     "9223372036854775807 -9223372036854775808 9223372036854775808 "
     "-9223372036854775809 "
         + std::string(30, '9') + " 5\n"},
    {"values beyond the 32-bit range", "2147483647 2147483648 99999999999999999999 " + std::string(300, '9') + "\n"},
    {"a bad token first", badTokenAt(0)},
    {"a bad token second", badTokenAt(1)},
    {"a bad token third", badTokenAt(2)},
    {"a bad token fourth", badTokenAt(3)},
    {"a bad token fifth", badTokenAt(4)},
    {"a bad token sixth", badTokenAt(5)},
    {"a bad token seventh", badTokenAt(6)},
    {"a bad token eighth", badTokenAt(7)},
    {"a bad token ninth", badTokenAt(8)},
    {"a bad token last", badTokenAt(9)},
    {"numbers across the first block edge", pastTheFirstBlock()},
    {"carriage returns and line feeds", "1\r\n2.5\r\n\r\n3\r\n"},
    // The integer loops take the next number's place from the width the
    // numbers before it kept: widths kept, changed and taken up again,
    // with line feeds, blank runs and signs among them.
    {"widths kept and changed", "11 22 33 44 5 66 77 88 999 1000 2000 3000\n4000 5000 6000 7 8 9 10 11\n12\n"},
    {"blank runs between numbers of one width", "12  34\t\t56 \n\n 78   90 12\n\n\n34 56 7\n"},
    {"a line feed after each number", "123\n456\n789\n012\n345\n6\n7\n"},
    {"signed numbers of one width", "-12 -34 +56 -78 90 -1 -2 +3 45\n"},
    {"runs of numbers of one width", runsOfOneWidth()},
    {"ten-digit numbers across the first block edge", oneWidthPastTheFirstBlock(10)},
    {"three-digit numbers across the first block edge", oneWidthPastTheFirstBlock(3)},
    // Bytes that are no UTF-8 end the reading as a read error does.
    {"a read error after three numbers", "1 2 3 \xff 5 6\n", L"utf-8"},
    {"a read error inside a number", "1 2 3\xff 5 6\n", L"utf-8"},
    // clang-format off
    {"UTF-16 little-endian", std::string("\xff\xfe" "1\0 \0" "2\0.\0" "5\0\n\0" "x\0", 16)},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Files, ArrayReads, ::testing::ValuesIn(fileCases), nameFromWhat());

// Arguments that allow no read: the call fails, sets `*stored` to 0 where
// it can, records its message and reads nothing, so the handle's first
// number is still there.
struct argumentCase {
    const char* what;
    int32_t handle; // 0 is open, 1 closed
    bool nullValues;
    int32_t count;
    bool nullStored;
    const wchar_t* message; // %ls: the call's name; nullptr: success
};

void PrintTo(const argumentCase& c, std::ostream* out)
{
    *out << c.what;
}

class ArrayArguments : public ::testing::TestWithParam<argumentCase> {
protected:
    template <typename Value>
    void expectRefused(const readerPair<Value>& calls, const std::wstring& name)
    {
        const argumentCase& c = GetParam();
        const std::wstring file = m_Dir.write("numbers.txt", "12 34\n");
        ASSERT_EQ(openOrFail(file), 0);
        ASSERT_EQ(openOrFail(file), 1);
        ASSERT_EQ(closeFileHandle(1), 1);
        markMessage();
        const std::wstring before = lastMessage();
        Value values[2] = {static_cast<Value>(-7), static_cast<Value>(-7)};
        int32_t stored = -1;
        const int32_t result =
            calls.array(c.handle, c.nullValues ? nullptr : values, c.count, c.nullStored ? nullptr : &stored);
        if (c.message == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(lastMessage(), before);
        } else {
            EXPECT_EQ(result, 0);
            std::wstring expected = c.message;
            expected.replace(expected.find(L"%ls"), 3, name);
            EXPECT_EQ(lastMessage(), expected);
        }
        EXPECT_EQ(stored, c.nullStored ? -1 : 0);
        EXPECT_EQ(values[0], static_cast<Value>(-7));
        Value first{};
        EXPECT_EQ(calls.single(0, &first), 1);
        EXPECT_EQ(first, static_cast<Value>(12)) << "the call read from the file";
    }

    scratchDir m_Dir;
};

TEST_P(ArrayArguments, GetIntsRefusesThemAndReadsNothing)
{
    expectRefused(integers, L"getInts");
}

TEST_P(ArrayArguments, GetDoublesRefusesThemAndReadsNothing)
{
    expectRefused(reals, L"getDoubles");
}

TEST_P(ArrayArguments, GetRealsRefusesThemAndReadsNothing)
{
    expectRefused(signedReals, L"getReals");
}

TEST_P(ArrayArguments, GetInt64sRefusesThemAndReadsNothing)
{
    expectRefused(int64s, L"getInt64s");
}

const argumentCase argumentCases[] = {
    {"a count of 0 succeeds", 0, false, 0, false, nullptr},
    {"a handle out of range", 5, false, 2, false, L"%ls(): Handle out of range. 5"},
    {"a negative handle", -1, false, 2, false, L"%ls(): Handle out of range. -1"},
    {"a closed handle", 1, false, 2, false, L"%ls(): Invalid handle 1"},
    {"a closed handle before a null values", 1, true, 2, false, L"%ls(): Invalid handle 1"},
    {"a null values", 0, true, 2, false, L"%ls(): values is NULL"},
    {"a null values with a count of 0", 0, true, 0, false, L"%ls(): values is NULL"},
    {"a null stored", 0, false, 2, true, L"%ls(): stored is NULL"},
    {"a null values before a null stored", 0, true, 2, true, L"%ls(): values is NULL"},
    {"a negative count", 0, false, -1, false, L"%ls(): Negative count -1"},
    {"the most negative count", 0, false, INT32_MIN, false, L"%ls(): Negative count -2147483648"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ArrayArguments, ::testing::ValuesIn(argumentCases), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
