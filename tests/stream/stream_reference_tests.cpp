// The block stream against the C library's own wide stream on the same
// files: the same characters, the same line pieces and the same end-of-file
// and error indicators after every read, around the buffer's edges too.

#include "platform/cpu_features.h"
#include "platform/file_access.h"
#include "support/c_stream.h"
#include "stream/input_stream.h"
#include "support/platform.h"
#include "support/scratch_dir.h"
#include "support/wide_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

using platform::cpuLevel;

constexpr std::size_t block = inputStream::blockSize;

// What a case's text holds beyond ASCII, and so which locales decode it.
enum class charsUsed { ascii, utf8, codePage932 };

struct streamCase {
    const char* name;
    charsUsed chars;
    std::string bytes;
};

// `count` copies of `c` and then `tail`.
std::string filled(std::size_t count, char c, const std::string& tail)
{
    return std::string(count, c) + tail;
}

// Lines of every length from 0 up, each ended by CR LF, until the text spans
// more than three blocks: CR LF pairs fall across the edges at many phases.
std::string crLfLinesAcrossThreeBlocks()
{
    std::string text;
    for (std::size_t length = 0; text.size() <= 3 * block; length = (length + 1) % 300) {
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        text += "\r\n";
    }
    return text;
}

// Lines that put a character to decode at every place from the first byte
// to past the second 64-byte step of the line copy, each line ending soon
// after it: `chars` is the character's bytes, `end` the line end.
std::string oneToDecodeAtEveryPlace(const std::string& chars, const std::string& end)
{
    std::string text;
    for (std::size_t place = 0; place <= 140; ++place) {
        text += std::string(place, 'a') + chars + std::string(place % 3, 'z') + end;
    }
    return text;
}

// Only text that decodes: on bytes that do not, the block stream keeps the
// characters before them and sets its error indicator, where glibc's fgetws
// drops the piece and a cut sequence at the end sets end-of-file.
std::vector<streamCase> allCases()
{
    const std::string euro = "\xE2\x82\xAC";      // three bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes
    const std::string kanji = "\x93\xFA";         // code page 932, two bytes
    const std::string table = "\x95\x5C";         // its second byte is '\\'
    constexpr auto ascii = charsUsed::ascii;
    constexpr auto utf8 = charsUsed::utf8;
    constexpr auto cp932 = charsUsed::codePage932;
    return {
        {"empty", ascii, ""},
        {"one letter", ascii, "a"},
        {"line feed alone", ascii, "\n"},
        {"two letters and a line feed", ascii, "ab\n"},
        {"last line without a line feed", ascii, "one\ntwo"},
        {"blank lines", ascii, "\n\n\nx\n\n"},
        {"lines of every length to forty", ascii,
         [] {
             std::string text;
             for (std::size_t length = 0; length <= 40; ++length) {
                 for (std::size_t i = 0; i < length; ++i) {
                     text += static_cast<char>('a' + i % 26);
                 }
                 text += '\n';
             }
             return text;
         }()},
        // The line copy goes by steps of 16, 32 or 64 bytes: a line feed at
        // every place of the first three steps.
        {"lines of every length to 140", ascii,
         [] {
             std::string text;
             for (std::size_t length = 0; length <= 140; ++length) {
                 text += std::string(length, static_cast<char>('A' + length % 26)) + '\n';
             }
             return text;
         }()},
        {"the file ends 100 bytes into a line", ascii, filled(3, '\n', filled(100, 'e', ""))},
        {"line feed last in the block", ascii, filled(block - 1, 'a', "\nb")},
        {"line feed first after the block", ascii, filled(block, 'a', "\nb\n")},
        {"exactly one block", ascii, filled(block, 'q', "")},
        {"line longer than the block", ascii, filled(block + 4500, 'w', "\nend\n")},
        // Text mode: CR LF, lone CRs and Ctrl-Z, at the edges of the reads.
        {"CR LF line ends", ascii, "a\r\nb\r\n\r\nc"},
        {"lone CRs", ascii, "a\rb\r\r\nc\r\r"},
        {"CR last in the file", ascii, "x\r"},
        {"CR LF across the block edge", ascii, filled(block - 1, 'a', "\r\nb\n")},
        {"lone CR last in the block", ascii, filled(block - 1, 'a', "\rb\n")},
        {"CR last in the block and CR LF after", ascii, filled(block - 1, 'a', "\r\r\nb")},
        {"CR LF first after the block", ascii, filled(block, 'a', "\r\nb")},
        {"CR last in the block and the file", ascii, filled(block - 1, 'a', "\r")},
        // The second read starts with the CR held back from the first.
        {"CR LF across the first two edges", ascii, filled(block - 1, 'a', "\r\n") + filled(block - 3, 'b', "\r\nz\n")},
        {"CR LF lines across three blocks", ascii, crLfLinesAcrossThreeBlocks()},
        // The wide scans go down from the end first, 128 bytes a step: a
        // lone stop in their second step, and one before their first step.
        {"one CR LF amid plain text", ascii, filled(300, 'a', "\r\n" + std::string(200, 'b') + "\n")},
        {"one CR LF early in plain text", ascii, filled(70, 'a', "\r\n" + std::string(300, 'b') + "\n")},
        {"one Ctrl-Z amid plain text", ascii, filled(300, 'a', "\x1A" + std::string(150, 'b'))},
        // Of 400 bytes read at once, a stop on the first and on the last byte
        // of the down scan's second step.
        {"one CR LF first in a scan step", ascii, filled(144, 'a', "\r\n" + std::string(254, 'b'))},
        {"one CR LF last in a scan step", ascii, filled(271, 'a', "\r\n" + std::string(127, 'b'))},
        // clang-format off
        {"Ctrl-Z ends the text", ascii, "ab\x1A" "cd\n"},
        {"Ctrl-Z first", ascii, "\x1A" "abc"},
        {"Ctrl-Z after a CR", ascii, "ab\r\x1A\n"},
        {"Ctrl-Z last in the block", ascii, filled(block - 1, 'a', "\x1A" "zz")},
        {"Ctrl-Z first after the block", ascii, filled(block, 'a', "\x1A" "zz")},
        {"CR and Ctrl-Z across the block edge", ascii, filled(block - 1, 'a', "\r\x1A\n")},
        {"two-byte character", utf8, "caf\xC3\xA9\n"},
        {"multibyte characters only", utf8, euro + smile + euro + "\n" + smile},
        {"ends in a multibyte character", utf8, "x" + smile},
        {"two-byte character across the block edge", utf8, filled(block - 1, 'a', "\xC3\xA9" "b\n")},
        // clang-format on
        {"three-byte character one byte before the edge", utf8, filled(block - 1, 'a', euro + "\n")},
        {"three-byte character two bytes before the edge", utf8, filled(block - 2, 'a', euro + "\n")},
        {"four-byte character one byte before the edge", utf8, filled(block - 1, 'a', smile)},
        {"four-byte character three bytes before the edge", utf8, filled(block - 3, 'a', smile + "z")},
        {"multibyte character after a CR held at the edge", utf8, filled(block - 1, 'a', "\r" + euro)},
        {"multibyte character and CR LF across the edge", utf8, filled(block - 4, 'a', euro + "\r\n.")},
        {"long multibyte line across two edges", utf8,
         [&] {
             std::string text;
             while (text.size() < 2 * block + 10) {
                 text += "ab" + euro + smile;
             }
             return text + "\n";
         }()},
        {"two-byte character at every place", utf8, oneToDecodeAtEveryPlace("\xC3\xA9", "\n")},
        {"four-byte character at every place", utf8, oneToDecodeAtEveryPlace(smile, "\n")},
        {"code page 932 text", cp932, kanji + table + "\x82\xA0\r\n\xB1\xB2\n"},
        {"code page 932 character at every place", cp932, oneToDecodeAtEveryPlace(kanji, "\r\n")},
        {"code page 932 character across the block edge", cp932, filled(block - 1, 'a', kanji + "\r\n")},
        {"code page 932 character after a CR held at the edge", cp932, filled(block - 1, 'a', "\r" + kanji)},
        {"code page 932 character and CR LF across the edge", cp932, filled(block - 3, 'a', kanji + "\r\nb")},
        {"code page 932 backslash byte across the edge", cp932, filled(block - 1, 'a', table + "\n")},
        {"long code page 932 line across two edges", cp932,
         [&] {
             std::string text;
             while (text.size() < 2 * block + 10) {
                 text += "a\r\n" + kanji + table + "\xB1";
             }
             return text;
         }()},
    };
}

// The locales the stream is compared in, with the text each one decodes.
struct localeCase {
    const char* name;
    const char* locale;
    std::vector<charsUsed> decodes;
};

std::vector<localeCase> locales()
{
    using enum charsUsed;
#if defined(_WIN32)
    // The runtime's "C" locale takes every byte as a character; code page
    // 932 decodes two-byte characters through the runtime.
    return {{"C", "C", {ascii, utf8, codePage932}}, {"CodePage932", ".932", {ascii, codePage932}}};
#else
    // glibc's wide stream decodes nothing beyond ASCII in the "C" locale,
    // where the block stream decodes UTF-8.
    return {{"CUtf8", "C.UTF-8", {ascii, utf8}}};
#endif
}

// The line copy's levels that this build and processor have: each is held
// against the C library.
std::vector<cpuLevel> copyLevels()
{
    std::vector<cpuLevel> levels;
    for (cpuLevel level : {cpuLevel::plain, cpuLevel::sse2, cpuLevel::avx2, cpuLevel::avx512}) {
        if (platform::useLevel(level)) {
            levels.push_back(level);
        }
    }
    platform::useLevel(platform::bestLevel());
    return levels;
}

const char* levelName(cpuLevel level)
{
    switch (level) {
    case cpuLevel::plain: return "Plain";
    case cpuLevel::sse2: return "Sse2";
    case cpuLevel::avx2: return "Avx2";
    case cpuLevel::avx512: return "Avx512";
    }
    return "?";
}

struct referenceCase {
    localeCase where;
    streamCase what;
    cpuLevel level;
};

void PrintTo(const referenceCase& c, std::ostream* out)
{
    *out << c.what.name << " in " << c.where.locale << ", " << levelName(c.level) << " line copy";
}

// The cases at the level this processor is given, or at every level.
std::vector<referenceCase> cases(bool everyLevel)
{
    std::vector<referenceCase> all;
    const std::vector<cpuLevel> levels = everyLevel ? copyLevels() : std::vector<cpuLevel>{platform::bestLevel()};
    for (cpuLevel level : levels) {
        for (const localeCase& where : locales()) {
            for (streamCase& what : allCases()) {
                if (std::find(where.decodes.begin(), where.decodes.end(), what.chars) != where.decodes.end()) {
                    all.push_back({where, std::move(what), level});
                }
            }
        }
    }
    return all;
}

class StreamAgainstCStream : public ::testing::TestWithParam<referenceCase> {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, GetParam().where.locale) == nullptr) {
            // Wine and Windows have every code page; glibc may lack C.UTF-8.
            ASSERT_FALSE(onWindows) << "no locale " << GetParam().where.locale;
            GTEST_SKIP() << "no locale " << GetParam().where.locale;
        }
        ASSERT_TRUE(platform::useLevel(GetParam().level));
        m_Name = m_Dir.write("case.txt", GetParam().what.bytes);
        m_Ours = inputStream::open(m_Name.c_str());
        m_Theirs = cStream::open(m_Name.c_str());
        ASSERT_TRUE(m_Ours && m_Theirs);
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        platform::useLevel(platform::bestLevel());
    }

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
        const bool gotOurs = m_Ours->getLine(ours.data(), size, m_Position);
        const bool gotTheirs = m_Theirs->getLine(theirs.data(), size);
        EXPECT_EQ(gotOurs, gotTheirs) << "line read " << step << " with size " << size;
        if (gotOurs && gotTheirs) {
            const std::wstring line(ours.data());
            EXPECT_EQ(line, std::wstring(theirs.data())) << "line read " << step << " with size " << size;
            // The counters move past the characters taken, a line feed
            // among them only as the last.
            if (!line.empty() && line.back() == L'\n') {
                ++m_Expected.line;
                m_Expected.column = 0;
            } else {
                m_Expected.column += static_cast<int64_t>(line.size());
            }
            EXPECT_EQ(m_Position.line, m_Expected.line) << "line read " << step << " with size " << size;
            EXPECT_EQ(m_Position.column, m_Expected.column) << "line read " << step << " with size " << size;
            // The host's buffer past the terminator keeps what it held.
            EXPECT_EQ(std::wstring(ours.begin() + static_cast<std::ptrdiff_t>(line.size()) + 1, ours.end()),
                      std::wstring(static_cast<std::size_t>(size) - line.size(), L'#'))
                << "line read " << step << " with size " << size;
        }
        expectSameIndicators(step);
        return gotOurs || gotTheirs;
    }

    scratchDir m_Dir;
    std::wstring m_Name;
    std::unique_ptr<inputStream> m_Ours;
    std::unique_ptr<cStream> m_Theirs;
    // Where our getLines stand, and where they should.
    textPosition m_Position;
    textPosition m_Expected;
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

// The line reads, whose copy differs by level.
class LinesAgainstCStream : public StreamAgainstCStream {};

TEST_P(LinesAgainstCStream, GivesTheSameLinePiecesForEverySize)
{
    // Sizes that end the room inside the copy's 16-, 32- and 64-byte steps.
    for (int32_t size : {2, 3, 5, 8, 9, 20, 40, 70, 4096, static_cast<int32_t>(2 * block + 100)}) {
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

TEST_P(LinesAgainstCStream, MixesCharactersAndLinesAlike)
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

// The token readers' way: ASCII bytes straight from the buffer, everything
// else through getChar().
TEST_P(StreamAgainstCStream, GivesTheSameCharactersThroughTheBuffer)
{
    std::size_t ends = 0;
    for (std::size_t step = 0; ends < 3 && !HasFailure(); ++step) {
        wint_t ours;
        const unsigned char* next = m_Ours->next();
        if (next != m_Ours->limit() && *next < 0x80) {
            ours = *next;
            m_Ours->consumeTo(next + 1);
        } else {
            ours = m_Ours->getChar();
        }
        ASSERT_EQ(ours, m_Theirs->getChar()) << "character " << step;
        expectSameIndicators(step);
        ends += ours == WEOF ? 1 : 0;
    }
}

std::string caseName(const ::testing::TestParamInfo<referenceCase>& row)
{
    std::string name = std::string(row.param.where.name) + "_" + levelName(row.param.level) + "_";
    for (char c : std::string(row.param.what.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, StreamAgainstCStream, ::testing::ValuesIn(cases(false)), caseName);
INSTANTIATE_TEST_SUITE_P(Inputs, LinesAgainstCStream, ::testing::ValuesIn(cases(true)), caseName);

// Windows looks for CR and Ctrl-Z with AVX2 or AVX-512 where the processor
// has them; each scan is held against the runtime there.
std::vector<cpuLevel> textModeScans()
{
    std::vector<cpuLevel> levels;
#if defined(_WIN32)
    for (cpuLevel level : {cpuLevel::sse2, cpuLevel::avx2, cpuLevel::avx512}) {
        if (platform::useLevel(level)) {
            levels.push_back(level);
        }
    }
#endif
    if (levels.empty()) {
        levels.push_back(platform::bestLevel());
    }
    platform::useLevel(platform::bestLevel());
    return levels;
}

// Text mode itself, read by the platform in pieces of every small size, so
// that each CR, LF and Ctrl-Z of the cases meets a read's edge at every
// phase: the bytes must be those the C library's text-mode stream gives.
TEST(TextModeAgainstCStream, GivesTheSameBytesForEveryReadSize)
{
    const std::vector<cpuLevel> scans = textModeScans();
    scratchDir dir;
    for (const streamCase& c : allCases()) {
        if (c.bytes.size() > 4 * block) {
            continue;
        }
        const std::wstring name = dir.write("case.txt", c.bytes);
        std::string expected;
        {
#if defined(_WIN32)
            std::FILE* file = ::_wfopen(name.c_str(), L"r");
#else
            std::FILE* file = std::fopen(std::filesystem::path(name).c_str(), "r");
#endif
            ASSERT_NE(file, nullptr);
            for (int byte; (byte = std::fgetc(file)) != EOF;) {
                expected += static_cast<char>(byte);
            }
            std::fclose(file);
        }
        for (const cpuLevel level : scans) {
            platform::useLevel(level);
            for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, block}) {
                platform::systemFile file = platform::openForReading(name.c_str());
                ASSERT_NE(file.handle, platform::noFile);
                std::string got;
                std::vector<unsigned char> piece(size);
                std::ptrdiff_t count;
                while ((count = platform::readTextBytes(file, piece.data(), size)) > 0) {
                    ASSERT_LE(static_cast<std::size_t>(count), size);
                    got.append(piece.begin(), piece.begin() + count);
                }
                EXPECT_EQ(count, 0) << c.name << ", reads of " << size;
                EXPECT_EQ(platform::readTextBytes(file, piece.data(), size), 0) << c.name << ", reads of " << size;
                platform::closeSystemFile(file);
                ASSERT_EQ(got, expected) << c.name << ", reads of " << size << ", " << levelName(level);
            }
        }
    }
    platform::useLevel(platform::bestLevel());
}

#if !defined(_WIN32)
// A file that has grown since the stream took its block is read to its new
// end, here with a character cut by the end of the block: grown while the
// first block, in the stream's own allocation, is read, and while a block
// sized to the file at the first block's end is read.
TEST(GrowingFile, IsReadToItsNewEnd)
{
    struct growingCase {
        const char* what;
        std::string atOpen;
        std::size_t readBefore; // characters read before the file grows
    };
    const std::size_t first = inputStream::firstBlockSize;
    const growingCase cases[] = {
        {"in the first block", "12 ", 0},
        {"in a block of the file's size", std::string(3 * first + 100, 'x') + " ", first + 10},
    };
    for (const growingCase& c : cases) {
        SCOPED_TRACE(c.what);
        scratchDir dir;
        const std::wstring name = dir.write("growing.txt", c.atOpen);
        std::unique_ptr<inputStream> stream = inputStream::open(name.c_str());
        ASSERT_NE(stream, nullptr);
        std::wstring got;
        while (got.size() < c.readBefore) {
            got += static_cast<wchar_t>(stream->getChar());
        }
        std::string added = std::string(60, 'a') + "\xC3\xA9";
        for (int line = 0; added.size() < 3 * block; ++line) {
            added += " line " + std::to_string(line) + "\n";
        }
        {
            std::ofstream out(dir.path() / "growing.txt", std::ios::binary | std::ios::app);
            out << added;
        }
        const std::wstring expected = wideFromUtf8(c.atOpen + added);
        for (wint_t ch; (ch = stream->getChar()) != WEOF;) {
            got += static_cast<wchar_t>(ch);
        }
        EXPECT_TRUE(stream->eof());
        EXPECT_FALSE(stream->error());
        EXPECT_EQ(got, expected);
    }
}
#endif

// The block starts aligned, the first one inside the stream's own
// allocation or a full one, and the stream reads the file whole at every
// size about the first block's end, where a block of the file's size
// follows, and a full block's.
TEST(StreamBlock, IsAlignedForSmallAndLargeFiles)
{
    scratchDir dir;
    std::vector<std::size_t> sizes = {0, 1, 100, block - 1, block, 3 * block};
    if (const std::size_t first = inputStream::firstBlockSize; first != 0) {
        sizes.insert(sizes.end(), {first - 1, first, first + 1, 2 * first + 5});
    }
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        const std::wstring name = dir.write("block.txt", text);
        std::unique_ptr<inputStream> stream = inputStream::open(name.c_str());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stream->next()) % inputStream::blockAlignment, 0U);
        std::string got;
        for (wint_t c; (c = stream->getChar()) != WEOF;) {
            got += static_cast<char>(c);
        }
        EXPECT_TRUE(stream->eof());
        EXPECT_EQ(got, text);
    }
}

} // namespace
} // namespace tokenfile::testing
