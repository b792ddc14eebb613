// What the platform layer decides: file names, line ends, how bytes become
// characters, and limits counted in the platform's wide character units.

#include "boundary/last_error.h"
#include "platform/input_stream.h"
#include "support/platform.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <iterator>
#include <string>

namespace tokenfile::testing {
namespace {

std::wstring readLine(int32_t handle)
{
    wchar_t line[64];
    if (getLine(handle, line, 64) != 1) {
        return L"<no line>";
    }
    return line;
}

TEST(PlatformNames, FileWithNonAsciiWideNameOpens)
{
    scratchDir dir;
    // U+1F600 takes two UTF-16 units on Windows and one wchar_t elsewhere.
    const std::wstring file = dir.write("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.txt", "x\n");
    const int32_t handle = openOrFail(file);
    EXPECT_EQ(readLine(handle), L"x\n");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST(PlatformNames, DirectoryDoesNotOpen)
{
    scratchDir dir;
    const std::wstring name = dir.path().wstring();
    int32_t handle = 77;
    EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
    EXPECT_EQ(handle, 77);
    EXPECT_EQ(lastMessage(), L"File \"" + name + L"\" could not be opened");
}

TEST(PlatformLineEnds, CrLfArrivesAsTheTextModeOfThePlatformMakesIt)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("crlf.txt", "ab\r\ncd\r\n\r"));
    if (onWindows) {
        // Text mode turns CR LF into LF; a lone CR stays.
        EXPECT_EQ(readLine(handle), L"ab\n");
        EXPECT_EQ(readLine(handle), L"cd\n");
    } else {
        // POSIX text mode is binary mode: the host sees the CR.
        EXPECT_EQ(readLine(handle), L"ab\r\n");
        EXPECT_EQ(readLine(handle), L"cd\r\n");
    }
    EXPECT_EQ(readLine(handle), L"\r");
    EXPECT_EQ(readLine(handle), L"<no line>");
}

TEST(PlatformLineEnds, CrLfSplitAcrossReadBlocksStillBecomesLineFeed)
{
    if (!onWindows) {
        GTEST_SKIP() << "only Windows text mode translates CR LF";
    }
    scratchDir dir;
    // The CR is the last byte of the first block the stream reads.
    std::string bytes(inputStream::blockSize - 1, 'a');
    bytes += "\r\nz\n";
    const int32_t handle = openOrFail(dir.write("split.txt", bytes));
    std::wstring line(inputStream::blockSize + 8, L'#');
    ASSERT_EQ(getLine(handle, line.data(), static_cast<int32_t>(line.size())), 1);
    EXPECT_EQ(std::wstring(line.c_str()), std::wstring(inputStream::blockSize - 1, L'a') + L"\n");
    EXPECT_EQ(readLine(handle), L"z\n");
}

TEST(PlatformDecoding, CLocaleOnWindowsTakesEveryByteAsTheCharacterOfItsValue)
{
    if (!onWindows) {
        GTEST_SKIP() << "the POSIX C locale decodes UTF-8 instead";
    }
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("latin1.txt", "\xE9t\xE9 \xC3\xA9 \xFF\n"));
    EXPECT_EQ(readLine(handle), L"\u00E9t\u00E9 \u00C3\u00A9 \u00FF\n");
}

TEST(PlatformDecoding, CLocaleOnPosixDecodesUtf8)
{
    if (onWindows) {
        GTEST_SKIP() << "the Windows C locale takes bytes one by one";
    }
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("utf8.txt", "\xC3\xA9t\xC3\xA9\n"));
    EXPECT_EQ(readLine(handle), L"\u00E9t\u00E9\n");
}

TEST(PlatformDecoding, HostCodePageLocaleDecodesThroughTheCRuntimeOnWindows)
{
    if (!onWindows) {
        GTEST_SKIP() << "Windows only: code page locales by their Windows names";
    }
    ASSERT_NE(std::setlocale(LC_CTYPE, "German_Germany.1252"), nullptr);
    scratchDir dir;
    // In code page 1252, 0x80 is the euro sign and 0xE4 a-umlaut.
    const int32_t handle = openOrFail(dir.write("cp1252.txt", "\x80\xE4\n"));
    const std::wstring line = readLine(handle);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(line, L"\u20AC\u00E4\n");
}

// Limits count wchar_t units: a character beyond U+FFFF is two of them on
// Windows. The expected texts are cut by the same count, so the cut falls
// wherever the platform's units put it.
TEST(PlatformLimits, MessageLimitsCountWideUnits)
{
    struct limitCase {
        int characters;
    };
    for (const limitCase c : {limitCase{200}, limitCase{2100}}) {
        SCOPED_TRACE(c.characters);
        std::wstring name;
        for (int i = 0; i < c.characters; ++i) {
            name += L"\U0001F600";
        }
        int32_t handle = 0;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 0);
        const std::wstring full = L"File \"" + name + L"\" could not be opened";
        EXPECT_EQ(std::wstring(errorBuffer), full.substr(0, errorLimit));

        wchar_t copied[copiedLength];
        std::fill(std::begin(copied), std::end(copied), L'#');
        ASSERT_EQ(lastErrorMessage(copied), 1);
        std::wstring expected = full.substr(0, copiedLength);
        expected.resize(copiedLength, L'\0'); // a shorter text is padded with terminators
        EXPECT_EQ(std::wstring(copied, copiedLength), expected);
    }
}

// Tokens beyond the range of a double go to the C library's own conversion,
// which must still take '.' as the point whatever the host's locale says.
TEST(PlatformConversion, OutOfRangeRealsConvertWithPointInEveryLocale)
{
    struct numericLocale {
        const char* previous;
        explicit numericLocale(const char* name) : previous(std::setlocale(LC_NUMERIC, nullptr))
        {
            savedName = previous != nullptr ? previous : "C";
            active = std::setlocale(LC_NUMERIC, name) != nullptr;
        }
        ~numericLocale() { std::setlocale(LC_NUMERIC, savedName.c_str()); }
        std::string savedName;
        bool active = false;
    };
    for (const char* localeName : {"C", onWindows ? "German_Germany.1252" : "de_DE.UTF-8"}) {
        SCOPED_TRACE(localeName);
        numericLocale locale(localeName);
        if (!locale.active) {
            std::printf("locale %s is not installed; that round is left out\n", localeName);
            continue;
        }
        scratchDir dir;
        const int32_t handle = openOrFail(dir.write("range.txt", "1.5e999 2.5\n"));
        double value = 0.0;
        ASSERT_EQ(getDouble(handle, &value), 1);
        EXPECT_TRUE(std::isinf(value)) << value;
        ASSERT_EQ(getDouble(handle, &value), 1);
        EXPECT_EQ(value, 2.5);
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

} // namespace
} // namespace tokenfile::testing
