// What Windows does differently: text-mode line ends across read blocks, how
// bytes become characters, the C runtime's conversion under a comma locale,
// and limits counted in 16-bit units (checked on every platform).

#include "boundary/last_error.h"
#include "text/input_stream.h"
#include "support/platform.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

#define TOKENFILE_WINDOWS_ONLY(why)                                                          \
    if (!onWindows) {                                                                        \
        GTEST_SKIP() << "Windows only: " why;                                                \
    }

std::wstring readLine(int32_t handle)
{
    wchar_t line[64];
    if (getLine(handle, line, 64) != 1) {
        return L"<no line>";
    }
    return line;
}

// Sets LC_CTYPE and LC_NUMERIC for the object's life.
class hostLocale {
public:
    explicit hostLocale(const char* name)
    {
        for (int category : {LC_CTYPE, LC_NUMERIC}) {
            const char* previous = std::setlocale(category, nullptr);
            m_Previous.push_back(previous != nullptr ? previous : "C");
        }
        m_Active = std::setlocale(LC_CTYPE, name) != nullptr && std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~hostLocale()
    {
        std::setlocale(LC_CTYPE, m_Previous[0].c_str());
        std::setlocale(LC_NUMERIC, m_Previous[1].c_str());
    }
    hostLocale(const hostLocale&) = delete;
    hostLocale& operator=(const hostLocale&) = delete;

    bool active() const { return m_Active; }

private:
    std::vector<std::string> m_Previous;
    bool m_Active = false;
};

TEST(PlatformLineEnds, CrLfSplitAcrossReadBlocksStillBecomesLineFeed)
{
    TOKENFILE_WINDOWS_ONLY("POSIX text mode keeps the CR");
    scratchDir dir;
    // The CR is the last byte of the first block the stream asks for.
    std::string bytes(inputStream::blockSize - 1, 'a');
    bytes += "\r\nz\n";
    const int32_t handle = openOrFail(dir.write("split.txt", bytes));
    std::wstring line(inputStream::blockSize + 8, L'#');
    ASSERT_EQ(getLine(handle, line.data(), static_cast<int32_t>(line.size())), 1);
    EXPECT_EQ(std::wstring(line.c_str()), std::wstring(inputStream::blockSize - 1, L'a') + L"\n");
    EXPECT_EQ(readLine(handle), L"z\n");
}

TEST(PlatformDecoding, CLocaleTakesEveryByteAsTheCharacterOfItsValue)
{
    TOKENFILE_WINDOWS_ONLY("the POSIX C locale decodes UTF-8");
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("latin1.txt", "\xE9t\xE9 \xC3\xA9 \xFF\n"));
    EXPECT_EQ(readLine(handle), L"\u00E9t\u00E9 \u00C3\u00A9 \u00FF\n");
}

TEST(PlatformDecoding, CodePageLocaleDecodesThroughTheCRuntime)
{
    TOKENFILE_WINDOWS_ONLY("code page locales by their Windows names");
    scratchDir dir;
    std::wstring line;
    {
        hostLocale locale("German_Germany.1252");
        ASSERT_TRUE(locale.active());
        // In code page 1252, 0x80 is the euro sign and 0xE4 a-umlaut.
        const int32_t handle = openOrFail(dir.write("cp1252.txt", "\x80\xE4\n"));
        line = readLine(handle);
    }
    EXPECT_EQ(line, L"\u20AC\u00E4\n");
}

// Tokens beyond the range of a double go to the C runtime's own conversion,
// which must still take '.' as the point under a comma locale.
TEST(PlatformConversion, OutOfRangeRealConvertsWithPointUnderCommaLocale)
{
    TOKENFILE_WINDOWS_ONLY("the comma-locale tests cover POSIX");
    scratchDir dir;
    hostLocale locale("German_Germany.1252");
    ASSERT_TRUE(locale.active());
    const int32_t handle = openOrFail(dir.write("range.txt", "1.5e999 2.5\n"));
    double value = 0.0;
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_TRUE(std::isinf(value)) << value;
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(value, 2.5);
}

// Limits count wchar_t units: a character beyond U+FFFF is two of them on
// Windows. The expected texts are cut by the same count, so the cut falls
// wherever the platform's units put it.
TEST(PlatformLimits, MessageLimitsCountWideUnits)
{
    for (const int characters : {200, 2100}) {
        SCOPED_TRACE(characters);
        std::wstring name;
        for (int i = 0; i < characters; ++i) {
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

} // namespace
} // namespace tokenfile::testing
