// getPosition after every kind of call, in UTF-8, UTF-16 and CR LF text;
// getEndOfData before and after trailing whitespace, at a read error, on an
// empty file, on a pipe, and that its look ahead changes no other call.

#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/platform.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace tokenfile::testing {
namespace {

// One call and where the reading stands after it.
enum class call { getInt, getDouble, getReal, getInt64, line4, line64 };
struct step {
    call what;
    int64_t line;
    int64_t column;
};

struct positionCase {
    const char* what;
    std::string text;
    std::vector<step> steps;
};

void PrintTo(const positionCase& c, std::ostream* out)
{
    *out << c.what;
}

void make(int32_t handle, call what)
{
    int32_t number;
    double real;
    int64_t wide;
    wchar_t line[64];
    switch (what) {
    case call::getInt: getInt(handle, &number); break;
    case call::getDouble: getDouble(handle, &real); break;
    case call::getReal: getReal(handle, &real); break;
    case call::getInt64: getInt64(handle, &wide); break;
    case call::line4: getLine(handle, line, 4); break;
    case call::line64: getLine(handle, line, 64); break;
    }
}

void expectSteps(int32_t handle, const std::vector<step>& steps)
{
    int64_t line = -1;
    int64_t column = -1;
    ASSERT_EQ(getPosition(handle, &line, &column), 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
    for (std::size_t at = 0; at < steps.size(); ++at) {
        make(handle, steps[at].what);
        ASSERT_EQ(getPosition(handle, &line, &column), 1);
        EXPECT_EQ(line, steps[at].line) << "after call " << at;
        EXPECT_EQ(column, steps[at].column) << "after call " << at;
    }
}

// UTF-16 little-endian with its mark, from text whose characters are below
// U+0800 (ASCII and two-byte UTF-8).
std::string utf16WithMark(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        unsigned value = static_cast<unsigned char>(utf8[at]);
        if (value >= 0xC0) {
            value = ((value & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++at]) & 0x3F);
        }
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    return out;
}

class Position : public ::testing::TestWithParam<positionCase> {};

TEST_P(Position, CountsEverythingEveryCallRead)
{
    scratchDir dir;
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
        const std::string& text = GetParam().text;
        // The marks decide the encoding on every platform; they move no counter.
        const int32_t handle = openOrFail(
            dir.write(utf16 ? "utf16.txt" : "utf8.txt", utf16 ? utf16WithMark(text) : "\xEF\xBB\xBF" + text));
        expectSteps(handle, GetParam().steps);
        closeFileHandle(handle);
    }
}

const positionCase positionCases[] = {
    {"tokens and their end characters",
     "12 -3.5e-1,\n  7 -9\n",
     {{call::getInt, 1, 4}, {call::getReal, 1, 12}, {call::getDouble, 2, 5}, {call::getInt64, 3, 1}}},
    {"a whole line, then a token", "abc\n5", {{call::line64, 2, 1}, {call::getInt, 2, 3}}},
    {"pieces of a line", "abcdefg\nx", {{call::line4, 1, 4}, {call::line4, 1, 7}, {call::line4, 2, 1}}},
    {"a token, then the rest of its line", "1 two\nthree", {{call::getInt, 1, 3}, {call::line64, 2, 1}}},
    {"characters beyond ASCII count one each",
     "\xC3\xA9\xC3\xA9\n\xC3\xA9 4 ",
     {{call::line64, 2, 1}, {call::getInt, 2, 2}, {call::getInt, 2, 5}}},
    {"a malformed token and what it consumed", "1e+ 5", {{call::getReal, 1, 5}, {call::getInt64, 1, 7}}},
    {"the end of the file counts one column",
     "7\n",
     {{call::getInt, 2, 1}, {call::getInt, 2, 2}, {call::getInt, 2, 2}}},
};
INSTANTIATE_TEST_SUITE_P(Calls, Position, ::testing::ValuesIn(positionCases), nameFromWhat());

// Windows' text mode makes CR LF one line feed; on POSIX the CR is a
// character of its own (whitespace to the token calls).
TEST(PositionLineEnds, CrLfIsOneLineEndInWindowsTextMode)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("crlf.txt", "ab\r\n12\r\n3"));
    std::vector<step> steps;
    if constexpr (onWindows) {
        steps = {{call::line64, 2, 1}, {call::getInt, 3, 1}, {call::getInt, 3, 3}};
    } else {
        steps = {{call::line64, 2, 1}, {call::getInt, 2, 4}, {call::getInt, 3, 3}};
    }
    expectSteps(handle, steps);
    closeFileHandle(handle);
}

int32_t atEnd(int32_t handle)
{
    int32_t answer = -1;
    EXPECT_EQ(getEndOfData(handle, &answer), 1);
    return answer;
}

TEST(EndOfData, SaysWhetherOnlyWhitespaceRemains)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", " 7 \t\n \n"));
    EXPECT_EQ(atEnd(handle), 0);
    int32_t number = -1;
    ASSERT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(atEnd(handle), 1);
    EXPECT_EQ(atEnd(handle), 1);
    // The whitespace looked at is still there for getLine.
    EXPECT_EQ(readAllLines(handle), (std::vector<std::wstring>{L"\t\n", L" \n"}));
    EXPECT_EQ(atEnd(handle), 1);
    closeFileHandle(handle);
}

TEST(EndOfData, ChangesNoResultOfTheCallsAfterIt)
{
    // After "7\n" the next getInt meets the end as "Digit expected", with
    // or without a look ahead first; only the one after it fails as a read
    // error.
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", "7\n"));
    int32_t number = -1;
    ASSERT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(atEnd(handle), 1);
    EXPECT_EQ(getInt(handle, &number), 0);
    EXPECT_EQ(lastMessage(), L"Digit expected\n");
    EXPECT_EQ(getInt(handle, &number), 0);
    EXPECT_EQ(lastMessage(), L"error reading file");
    EXPECT_EQ(atEnd(handle), 1);
    closeFileHandle(handle);
}

TEST(EndOfData, OnAnEmptyFileAndBeforeALaterNumber)
{
    scratchDir dir;
    const int32_t empty = openOrFail(dir.write("empty.txt", ""));
    EXPECT_EQ(atEnd(empty), 1);
    closeFileHandle(empty);
    // Whitespace longer than the stream's block before a number: it is all
    // kept, and the number read after it.
    const int32_t far = openOrFail(dir.write("far.txt", std::string(200000, ' ') + "-5"));
    EXPECT_EQ(atEnd(far), 0);
    int64_t wide = 0;
    EXPECT_EQ(getInt64(far, &wide), 1);
    EXPECT_EQ(wide, -5);
    closeFileHandle(far);
    const int32_t blanks = openOrFail(dir.write("blanks.txt", std::string(200000, ' ')));
    EXPECT_EQ(atEnd(blanks), 1);
    std::size_t length = 0;
    for (const std::wstring& piece : readAllLines(blanks)) {
        length += piece.size();
    }
    EXPECT_EQ(length, 200000U);
    closeFileHandle(blanks);
}

TEST(EndOfData, AtBytesThatDoNotDecode)
{
    // Bytes that do not decode end the reading as a read error: after only
    // whitespace the data has ended; before them a number still stands.
    scratchDir dir;
    const int32_t broken = openOrFail(dir.write("broken.txt",
                                                "\xEF\xBB\xBF"
                                                "1 \n \xFF 2"));
    int32_t number = -1;
    ASSERT_EQ(getInt(broken, &number), 1);
    EXPECT_EQ(atEnd(broken), 1);
    closeFileHandle(broken);
    const int32_t before = openOrFail(dir.write("before.txt",
                                                "\xEF\xBB\xBF"
                                                "  5\xFF"));
    EXPECT_EQ(atEnd(before), 0);
    closeFileHandle(before);
}

TEST(EndOfData, WaitsForAPipesWriter)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX FIFOs only";
#else
    scratchDir dir;
    const std::string fifo = dir.path().string() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (const std::string piece : {"4 ", "  ", "\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                break;
            }
        }
        ::close(fd);
    });
    const int32_t handle = openOrFail(dir.name("fifo"));
    int32_t number = -1;
    ASSERT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(atEnd(handle), 1);
    EXPECT_EQ(readAllLines(handle), (std::vector<std::wstring>{L"  \n"}));
    closeFileHandle(handle);
    writer.join();
#endif
}

} // namespace
} // namespace tokenfile::testing
