// The block stream against the C library's own wide stream on the same
// files: the same characters, the same line pieces and the same end-of-file
// and error indicators after every read, around the buffer's edges too.

#include "support/c_stream.h"
#include "text/input_stream.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

constexpr std::size_t block = inputStream::blockSize;

struct streamCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const streamCase& c, std::ostream* out)
{
    *out << c.name;
}

// `count` copies of `c` and then `tail`.
std::string filled(std::size_t count, char c, const std::string& tail)
{
    return std::string(count, c) + tail;
}

// Only text that decodes: on bytes that do not, the block stream keeps the
// characters before them and sets its error indicator, where glibc's fgetws
// drops the piece and a cut sequence at the end sets end-of-file.
std::vector<streamCase> cases()
{
    const std::string euro = "\xE2\x82\xAC";     // three bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes
    return {
        {"empty", ""},
        {"one letter", "a"},
        {"line feed alone", "\n"},
        {"two letters and a line feed", "ab\n"},
        {"last line without a line feed", "one\ntwo"},
        {"blank lines", "\n\n\nx\n\n"},
        {"lines of every length to forty", [] {
             std::string text;
             for (std::size_t length = 0; length <= 40; ++length) {
                 for (std::size_t i = 0; i < length; ++i) {
                     text += static_cast<char>('a' + i % 26);
                 }
                 text += '\n';
             }
             return text;
         }()},
        {"two-byte character", "caf\xC3\xA9\n"},
        {"multibyte characters only", euro + smile + euro + "\n" + smile},
        {"ends in a multibyte character", "x" + smile},
        {"two-byte character across the block edge", filled(block - 1, 'a', "\xC3\xA9" "b\n")},
        {"three-byte character one byte before the edge", filled(block - 1, 'a', euro + "\n")},
        {"three-byte character two bytes before the edge", filled(block - 2, 'a', euro + "\n")},
        {"four-byte character one byte before the edge", filled(block - 1, 'a', smile)},
        {"four-byte character three bytes before the edge", filled(block - 3, 'a', smile + "z")},
        {"line feed last in the block", filled(block - 1, 'a', "\nb")},
        {"line feed first after the block", filled(block, 'a', "\nb\n")},
        {"exactly one block", filled(block, 'q', "")},
        {"line longer than the block", filled(block + 4500, 'w', "\nend\n")},
        {"long multibyte line across two edges", [&] {
             std::string text;
             while (text.size() < 2 * block + 10) {
                 text += "ab" + euro + smile;
             }
             return text + "\n";
         }()},
    };
}

class StreamAgainstCStream : public ::testing::TestWithParam<streamCase> {
protected:
    void SetUp() override
    {
#if !defined(_WIN32)
        // glibc's wide stream decodes nothing beyond ASCII in the "C" locale,
        // where the block stream decodes UTF-8.
        if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
            GTEST_SKIP() << "no C.UTF-8 locale";
        }
#endif
        m_Name = m_Dir.write("case.txt", GetParam().bytes);
        m_Ours = inputStream::open(m_Name.c_str());
        m_Theirs = cStream::open(m_Name.c_str());
        ASSERT_TRUE(m_Ours && m_Theirs);
    }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    void expectSameIndicators(std::size_t step)
    {
        EXPECT_EQ(m_Ours->eof(), m_Theirs->eof()) << "end-of-file indicator after read " << step;
        EXPECT_EQ(m_Ours->error(), m_Theirs->error()) << "error indicator after read " << step;
    }

    // Compares one getLine of `size`; false once neither takes anything.
    bool sameLine(int32_t size, std::size_t step)
    {
        std::vector<wchar_t> ours(static_cast<std::size_t>(size) + 1, L'#');
        std::vector<wchar_t> theirs(static_cast<std::size_t>(size) + 1, L'#');
        const bool gotOurs = m_Ours->getLine(ours.data(), size);
        const bool gotTheirs = m_Theirs->getLine(theirs.data(), size);
        EXPECT_EQ(gotOurs, gotTheirs) << "line read " << step << " with size " << size;
        if (gotOurs && gotTheirs) {
            EXPECT_EQ(std::wstring(ours.data()), std::wstring(theirs.data()))
                << "line read " << step << " with size " << size;
        }
        expectSameIndicators(step);
        return gotOurs || gotTheirs;
    }

    scratchDir m_Dir;
    std::wstring m_Name;
    std::unique_ptr<inputStream> m_Ours;
    std::unique_ptr<cStream> m_Theirs;
};

TEST_P(StreamAgainstCStream, GivesTheSameCharactersAndIndicators)
{
    // Past the end too: the indicators stay set and nothing more comes.
    std::size_t ends = 0;
    for (std::size_t step = 0; ends < 3 && !HasFailure(); ++step) {
        const wint_t ours = m_Ours->getChar();
        const wint_t theirs = m_Theirs->getChar();
        ASSERT_EQ(ours, theirs) << "character " << step;
        expectSameIndicators(step);
        ends += ours == WEOF ? 1 : 0;
    }
}

TEST_P(StreamAgainstCStream, GivesTheSameLinePiecesForEverySize)
{
    for (int32_t size : {2, 3, 5, 8, 9, 4096, static_cast<int32_t>(2 * block + 100)}) {
        m_Ours = inputStream::open(m_Name.c_str());
        m_Theirs = cStream::open(m_Name.c_str());
        ASSERT_TRUE(m_Ours && m_Theirs);
        std::size_t step = 0;
        while (sameLine(size, step) && !HasFailure()) {
            ++step;
        }
        sameLine(size, step + 1); // after the end: still nothing
        ASSERT_FALSE(HasFailure()) << "with size " << size;
    }
}

TEST_P(StreamAgainstCStream, SizeOneTakesNothing)
{
    for (std::size_t step = 0; step < 3; ++step) {
        sameLine(1, step);
    }
    EXPECT_EQ(m_Ours->getChar(), m_Theirs->getChar());
}

TEST_P(StreamAgainstCStream, MixesCharactersAndLinesAlike)
{
    std::size_t step = 0;
    bool more = true;
    while (more && !HasFailure()) {
        const wint_t ours = m_Ours->getChar();
        ASSERT_EQ(ours, m_Theirs->getChar()) << "character " << step;
        expectSameIndicators(step);
        more = sameLine(7, ++step) || ours != WEOF;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, StreamAgainstCStream, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<streamCase>& row) {
                             std::string name;
                             for (char c : std::string(row.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tokenfile::testing
