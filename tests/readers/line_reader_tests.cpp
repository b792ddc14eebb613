// getLine: whole lines with their line feeds, long lines in pieces, the sizes
// that read nothing, the end of the file, which records no message, and where
// it continues after a token call and a token call after it.

#include "boundary/file_table.h"
#include "stream/input_stream.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

// Reads lines until getLine fails, with room for `size` characters each.
std::vector<std::wstring> readAll(int32_t handle, int32_t size)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
    std::vector<std::wstring> lines;
    while (getLine(handle, buffer.data(), size) == 1) {
        lines.emplace_back(buffer.data());
    }
    return lines;
}

struct lineFile {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> lines;
};

const std::string longLine(inputStream::blockSize + 4500, 'a');

const std::vector<lineFile> lineFiles = {
    {"empty file", "", {}},
    {"last line without line feed", "first\nlast", {L"first\n", L"last"}},
    {"blank lines and blanks kept", "\n  padded  \n\n", {L"\n", L"  padded  \n", L"\n"}},
    {"lone line feed", "\n", {L"\n"}},
    {"line longer than a read block",
     longLine + "\nend\n",
     {std::wstring(longLine.begin(), longLine.end()) + L"\n", L"end\n"}},
#if !defined(_WIN32)
    // POSIX text mode is binary: a carriage return stays in the line.
    {"carriage returns kept", "a\r\nb\r\n", {L"a\r\n", L"b\r\n"}},
#else
    // Windows text mode turns CR LF into a line feed; a lone CR stays.
    {"CR LF becomes a line feed", "a\r\nb\r\n\r", {L"a\n", L"b\n", L"\r"}},
#endif
};

TEST(LineReader, ReadsEachLineWithItsLineFeedThenFailsAtTheEnd)
{
    scratchDir dir;
    for (const lineFile& file : lineFiles) {
        SCOPED_TRACE(file.what);
        const int32_t handle = openOrFail(dir.write("lines.txt", file.bytes));
        EXPECT_EQ(readAll(handle, static_cast<int32_t>(longLine.size()) + 10), file.lines);
        wchar_t buffer[8];
        EXPECT_EQ(getLine(handle, buffer, 8), 0) << "the end of the file stays reached";
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

// A size smaller than a line cuts it into pieces of size - 1 characters; the
// last piece of each line ends with its line feed.
TEST(LineReader, LongLinesArriveInPiecesThatJoinIntoTheFile)
{
    scratchDir dir;
    for (const lineFile& file : lineFiles) {
        for (int32_t size : {2, 3, 4, 1000}) {
            SCOPED_TRACE(std::string(file.what) + ", size " + std::to_string(size));
            const int32_t handle = openOrFail(dir.write("lines.txt", file.bytes));
            const std::vector<std::wstring> pieces = readAll(handle, size);
            std::wstring joined;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const std::wstring& piece = pieces[i];
                joined += piece;
                ASSERT_FALSE(piece.empty());
                EXPECT_EQ(piece.find(L'\n'), piece.back() == L'\n' ? piece.size() - 1 : std::wstring::npos)
                    << "a piece never runs past a line feed";
                if (piece.back() != L'\n' && i + 1 != pieces.size()) {
                    EXPECT_EQ(piece.size(), static_cast<std::size_t>(size - 1)) << "a cut piece fills the buffer";
                }
            }
            std::wstring whole;
            for (const std::wstring& line : file.lines) {
                whole += line;
            }
            EXPECT_EQ(joined, whole);
            EXPECT_EQ(closeFileHandle(handle), 1);
        }
    }
}

TEST(LineReader, SizeFourSplitsSixLettersIntoThreeLettersTwiceThenTheLineFeed)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("a.txt", "abcdef\n"));
    EXPECT_EQ(readAll(handle, 4), (std::vector<std::wstring>{L"abc", L"def", L"\n"}));
}

// Sizes below 1 read nothing and record nothing; size 1 succeeds with an
// empty text and reads nothing either.
TEST(LineReader, SizesBelowTwoTakeNoCharacter)
{
    struct sizeCase {
        int32_t size;
        int32_t result;
    };
    const sizeCase cases[] = {{0, 0}, {-1, 0}, {INT32_MIN, 0}, {1, 1}};
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("a.txt", "abc\n"));
    ASSERT_EQ(closeFileHandle(50), 0);
    for (const sizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
        EXPECT_EQ(getLine(handle, buffer, c.size), c.result);
        if (c.result == 1) {
            EXPECT_EQ(buffer[0], L'\0');
        }
        EXPECT_EQ(buffer[1], L'#');
        EXPECT_EQ(lastMessage(), L"File 50 does not exist");
    }
    wchar_t line[8];
    ASSERT_EQ(getLine(handle, line, 8), 1);
    EXPECT_STREQ(line, L"abc\n");
}

TEST(LineReader, EndOfFileKeepsTheEarlierMessage)
{
    scratchDir dir;
    for (const char* bytes : {"", "only\n"}) {
        SCOPED_TRACE(bytes);
        const int32_t handle = openOrFail(dir.write("a.txt", bytes));
        ASSERT_EQ(getInt(handle + 1, nullptr), 0);
        const std::wstring earlier = lastMessage();
        readAll(handle, 16);
        wchar_t line[16];
        EXPECT_EQ(getLine(handle, line, 16), 0);
        EXPECT_EQ(lastMessage(), earlier);
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

#if defined(__linux__)
// Linux only: reading /proc/self/mem from its start fails with EIO, a real
// read error.
TEST(LineReader, ReadErrorFailsWithoutMessageAndStays)
{
    const int32_t handle = openOrFail(L"/proc/self/mem");
    ASSERT_EQ(closeFileHandle(50), 0);
    wchar_t line[16];
    EXPECT_EQ(getLine(handle, line, 16), 0);
    EXPECT_EQ(getLine(handle, line, 16), 0);
    EXPECT_EQ(lastMessage(), L"File 50 does not exist");
    int32_t value = 3;
    EXPECT_EQ(getInt(handle, &value), 0);
    EXPECT_EQ(lastMessage(), L"error reading file");
    EXPECT_EQ(value, 3);

    auto stream = inputStream::open(L"/proc/self/mem");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getChar(), WEOF);
    EXPECT_TRUE(stream->error());
    EXPECT_FALSE(stream->eof());
}
#endif

TEST(LineReader, MovesTheCountersPastEveryPiece)
{
    // Pieces of two characters: "on", "e\n", "tw", "o\n", "xy".
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("a.txt", "one\ntwo\nxy"));
    readAll(handle, 3);
    const fileInfo* record = fileTable[static_cast<std::size_t>(handle)];
    EXPECT_EQ(record->line(), 3);
    EXPECT_EQ(record->column(), 2);
}

// getLine and the token readers share the position of one handle. Each row
// is a file and the calls made on it in order, run with each token reader;
// '#' in the text stands for that reader's number.
enum class call { number, noNumber, failedToken, line };

struct mixedCall {
    call what;
    int32_t size = 0;          // getLine's buffer
    int32_t result = 1;        // getLine's result
    const wchar_t* text = L""; // getLine's text, when it succeeds
};

mixedCall readLine(int32_t size, int32_t result, const wchar_t* text = L"")
{
    return {call::line, size, result, text};
}

struct mixedCase {
    const char* what;
    std::string text;
    std::vector<mixedCall> calls;
};

void PrintTo(const mixedCase& c, std::ostream* out)
{
    *out << c.what;
}

// Each reader's number, and its message when a token holds none.
template <class Value>
struct readerNumber;

template <>
struct readerNumber<int32_t> {
    static constexpr const char* text = "12";
    static constexpr int32_t value = 12;
    static constexpr const wchar_t* none = L"Digit expected\n";
};

template <>
struct readerNumber<double> {
    static constexpr const char* text = "1.5";
    static constexpr double value = 1.5;
    static constexpr const wchar_t* none = L"Digit or '.' expected\n";
};

// With `afterLead`, the calls follow a leading token "0 ", whose read fills
// the stream's buffer, so that their tokens go the buffered way; without it,
// the first token is read character by character.
template <class Value>
void expectCalls(const mixedCase& c, bool afterLead)
{
    using number = readerNumber<Value>;
    std::string text = c.text;
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#')) {
        text.replace(at, 1, number::text);
    }
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("mixed.txt", afterLead ? "0 " + text : text));
    if (afterLead) {
        expectRead(handle, tokenRead<Value>{1, Value{0}, L""}, 0);
    }
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const mixedCall& step = c.calls[i];
        switch (step.what) {
        case call::number: expectRead(handle, tokenRead<Value>{1, number::value, L""}, i); break;
        case call::noNumber: expectRead(handle, tokenRead<Value>{0, Value{0}, number::none}, i); break;
        case call::failedToken:
            expectRead(handle, tokenRead<Value>{0, tokenReader<Value>::untouched, L"error reading file"}, i);
            break;
        case call::line: {
            std::vector<wchar_t> line(static_cast<std::size_t>(step.size), L'#');
            ASSERT_EQ(getLine(handle, line.data(), step.size), step.result) << "call " << i;
            if (step.result == 1) {
                EXPECT_STREQ(line.data(), step.text) << "call " << i;
            }
            break;
        }
        }
    }
    EXPECT_EQ(closeFileHandle(handle), 1);
}

class LineReaderWithTokens : public ::testing::TestWithParam<mixedCase> {};

TEST_P(LineReaderWithTokens, ContinuesWhereTheOtherCallLeftOff)
{
    for (const bool afterLead : {false, true}) {
        SCOPED_TRACE(afterLead ? "after a leading token" : "first in the file");
        {
            SCOPED_TRACE("getInt");
            expectCalls<int32_t>(GetParam(), afterLead);
        }
        {
            SCOPED_TRACE("getDouble");
            expectCalls<double>(GetParam(), afterLead);
        }
    }
}

const mixedCall number{call::number};
const mixedCall noNumber{call::noNumber};
const mixedCall failedToken{call::failedToken};

// The character that ends a number is consumed, so a line feed right after
// it is gone and a blank before it leaves the line feed for getLine.
const mixedCase mixedCases[] = {
    {"a line feed ending the number is consumed", "#\nnext\n", {number, readLine(16, 1, L"next\n")}},
    {"a blank before the line feed leaves the line feed", "# \nnext\n", {number, readLine(16, 1, L"\n")}},
    {"a number after a line is read", "header 1 2\n #\n", {readLine(16, 1, L"header 1 2\n"), number}},
    {"a line that meets the end makes the next token call fail", "ab", {readLine(16, 1, L"ab"), failedToken}},
    {"a line after a number that meets the end makes the next token call fail",
     "# ab",
     {number, readLine(16, 1, L"ab"), failedToken}},
    // The end is met by the token call's own read, not by getLine's.
    {"a line that fills its buffer exactly does not meet the end",
     "ab",
     {readLine(3, 1, L"ab"), noNumber, failedToken}},
    {"a failed line read at the end makes the next token call fail", "#\n", {number, readLine(16, 0), failedToken}},
};
INSTANTIATE_TEST_SUITE_P(Calls, LineReaderWithTokens, ::testing::ValuesIn(mixedCases), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
