// The token readers take most tokens straight from the stream's buffer and
// fall back to one character at a time where a token meets the buffer's
// edge. Both ways must give the same values, results, messages and line and
// column counters: each input is read once whole within the buffer and once
// placed across the edge at every offset.

#include "boundary/file_table.h"
#include "stream/input_stream.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace tokenfile::testing {
namespace {

enum class reader { integers, reals };

// Everything the host can see of reading `text` to its end, preceded by a
// line of `padding` letters that getLine takes first (the counters do not
// see it).
std::string readAll(const scratchDir& dir, std::size_t padding, const std::string& text, reader kind)
{
    const std::wstring name = dir.write("case.txt", std::string(padding, 'x') + "\n" + text);
    const int32_t handle = openOrFail(name);
    std::wstring line(inputStream::blockSize + 16, L'\0');
    EXPECT_EQ(getLine(handle, line.data(), static_cast<int32_t>(line.size())), 1);
    std::ostringstream seen;
    seen.precision(17);
    for (int call = 0; call < 64; ++call) {
        int32_t result = 0;
        if (kind == reader::integers) {
            int32_t value = -1;
            result = getInt(handle, &value);
            seen << result << ' ' << value;
        } else {
            double value = -1.0;
            result = getDouble(handle, &value);
            seen << result << ' ' << value;
        }
        const fileInfo* record = fileTable[static_cast<std::size_t>(handle)];
        seen << " at " << record->line() << ':' << record->column();
        if (result == 0) {
            const std::wstring message = lastMessage();
            seen << " \"" << std::string(message.begin(), message.end()) << '"';
            if (message == L"error reading file") {
                break;
            }
        }
        seen << '\n';
    }
    EXPECT_EQ(closeFileHandle(handle), 1);
    return seen.str();
}

struct tokenCase {
    const char* text;
    reader kind;
};

void PrintTo(const tokenCase& c, std::ostream* out)
{
    *out << (c.kind == reader::integers ? "integers: " : "reals: ") << c.text;
}

class TokensAcrossTheBufferEdge : public ::testing::TestWithParam<tokenCase> {};

TEST_P(TokensAcrossTheBufferEdge, ReadAsWithinTheBuffer)
{
    scratchDir dir;
    const std::string text = GetParam().text;
    const std::string within = readAll(dir, 10, text, GetParam().kind);
    // Every place of the edge within the text; a text longer than the block
    // meets the edge at each of its offsets modulo the block size.
    const std::size_t lastPlace = std::min(text.size(), inputStream::blockSize - 1);
    for (std::size_t inFirstBlock = 0; inFirstBlock <= lastPlace && !HasFailure(); ++inFirstBlock) {
        const std::size_t padding = inputStream::blockSize - 1 - inFirstBlock;
        EXPECT_EQ(readAll(dir, padding, text, GetParam().kind), within)
            << "with " << inFirstBlock << " bytes before the edge";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TokensAcrossTheBufferEdge,
    ::testing::Values(
        tokenCase{"12 345\n6789,0\n", reader::integers}, tokenCase{" \t\n 42x\n\n7", reader::integers},
        tokenCase{"007 -5 3.5\n", reader::integers}, tokenCase{"99999999999999999999 2147483648\n", reader::integers},
        // clang-format off
                      tokenCase{"1\xC3\xA9" "2 \xE2\x80\x83" "3\n", reader::integers},
                      tokenCase{"3.25 .5 7. . 1e5 1E5\n", reader::reals},
                      tokenCase{"1e 1e-5 .e5 1.5.3\n", reader::reals},
                      tokenCase{"12345.678901234567 0.000123 1e400\n", reader::reals},
                      tokenCase{"123456789012345678901234 9007199254740993\n", reader::reals},
                      tokenCase{"2.5\xC3\xA9" "4 -1\n", reader::reals},
        // clang-format on
        tokenCase{"1 12 123 1234 12345 123456 1234567 12345678 123456789 1234567890123456789\n", reader::reals},
        tokenCase{"0.1 0.12 0.123 0.1234 0.12345 0.123456 0.1234567 0.12345678 0.123456789 "
                  "00098.7654321e3\n",
                  reader::reals}),
    [](const ::testing::TestParamInfo<tokenCase>& row) {
        return (row.param.kind == reader::integers ? "integers" : "reals") + std::to_string(row.index);
    });

// Tokens longer than the buffer are read in runs from block to block. Each
// shape is made as long as a few places around one, two and several block
// sizes, and put at a few offsets from the block's edge: its value must be
// the nearest double to the whole text's exact value (reals) or the saturated
// integer, the character after it must be consumed and nothing more, and
// the column must count every character.
struct longShape {
    const char* what;
    reader kind;
    // The token of `length` characters or a few more.
    std::string (*make)(std::size_t length);
    // Its value at every such length: the exact value's nearest, or the
    // saturated integer.
    double expected;
};

void PrintTo(const longShape& s, std::ostream* out)
{
    *out << s.what;
}

// `head`, `count` copies of `filler`, then `tail`.
std::string repeated(const std::string& head, std::size_t count, char filler, const std::string& tail)
{
    std::string text = head;
    text.append(count, filler);
    text.append(tail);
    return text;
}

// Halfway between 1 and the next double up: a later non-zero digit breaks
// the tie upwards.
const std::string halfwayAboveOne = "1.00000000000000011102230246251565404236316680908203125";
const std::string twentyThrees = "0.33333333333333333333";

const longShape longShapes[] = {
    {"integer digits", reader::integers, [](std::size_t n) { return repeated("", n, '9', ""); }, 2147483647.0},
    {"leading zeros of an integer", reader::integers, [](std::size_t n) { return repeated("", n, '0', "42"); }, 42.0},
    {"leading zeros of a real", reader::reals, [](std::size_t n) { return repeated("", n, '0', "25"); }, 25.0},
    {"a point in the middle", reader::reals,
     [](std::size_t n) { return repeated(repeated("", n / 2, '0', "1.5"), n - n / 2, '0', ""); }, 1.5},
    {"zeros after the point and an exponent", reader::reals,
     [](std::size_t n) { return repeated("0.", n, '0', "1e" + std::to_string(n + 1)); }, 1.0},
    {"a long exponent", reader::reals, [](std::size_t n) { return repeated("2e", n, '0', "3"); }, 2000.0},
    {"digits of a third", reader::reals, [](std::size_t n) { return repeated(twentyThrees, n, '3', ""); }, 1.0 / 3.0},
    {"a tie broken by a digit after the zeros", reader::reals,
     [](std::size_t n) { return repeated(halfwayAboveOne, n, '0', "1"); }, std::nextafter(1.0, 2.0)},
};

class LongTokensAcrossTheBufferEdges : public ::testing::TestWithParam<longShape> {};

TEST_P(LongTokensAcrossTheBufferEdges, ReadWholeWithTheCharacterAfterThem)
{
    const longShape& shape = GetParam();
    constexpr std::size_t block = inputStream::blockSize;
    const std::size_t lengths[] = {block - 1, block, block + 1, 2 * block + 5, 5 * block / 2 + 3};
    const char* const ends[] = {",7\n", ""};
    scratchDir dir;
    for (const std::size_t length : lengths) {
        for (std::size_t blanks = 1; blanks <= 3; ++blanks) {
            for (const char* end : ends) {
                const std::string token = shape.make(length);
                SCOPED_TRACE(std::to_string(token.size()) + " characters after " + std::to_string(blanks) + " blanks"
                             + (*end == '\0' ? ", at the end of the file" : ""));
                const int32_t handle = openOrFail(dir.write("long.txt", repeated("1", blanks, ' ', token + end)));
                int32_t first = 0;
                ASSERT_EQ(getInt(handle, &first), 1);
                double value = -1.0;
                if (shape.kind == reader::integers) {
                    int32_t number = -1;
                    ASSERT_EQ(getInt(handle, &number), 1);
                    value = number;
                } else {
                    ASSERT_EQ(getDouble(handle, &value), 1);
                }
                EXPECT_EQ(value, shape.expected);
                const fileInfo* record = fileTable[static_cast<std::size_t>(handle)];
                EXPECT_EQ(record->line(), 1);
                // The character after the token, or the end of the file, is
                // counted as a column.
                EXPECT_EQ(record->column(), static_cast<int32_t>(1 + blanks + token.size() + 1));
                int32_t next = -1;
                EXPECT_EQ(getInt(handle, &next), *end == '\0' ? 0 : 1);
                EXPECT_EQ(next, *end == '\0' ? -1 : 7);
                EXPECT_EQ(closeFileHandle(handle), 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongTokensAcrossTheBufferEdges, ::testing::ValuesIn(longShapes), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
