// Decoding under host locales that are not UTF-8: the C library's multibyte
// conversion decides, including characters split across the stream's read
// blocks, and bytes it rejects end reading as a read error.
//
// POSIX only. The locales are generated into the build tree (see
// tests/CMakeLists.txt) and found through LOCPATH.

#include "stream/input_stream.h"
#include "support/generated_locale.h"
#include "support/library_calls.h"
#include "support/read_error.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

struct localeFile {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> lines;
};

void expectLines(const std::vector<localeFile>& files)
{
    scratchDir dir;
    for (const localeFile& file : files) {
        SCOPED_TRACE(file.what);
        const int32_t handle = openOrFail(dir.write("text.txt", file.bytes));
        EXPECT_EQ(readAllLines(handle), file.lines);
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

const std::string padding(inputStream::blockSize - 1, 'p');
const std::wstring widePadding(padding.begin(), padding.end());

// Runs each test under the locale `name`; skips (fails under CI, which
// installs the locale sources) when it is missing.
class localeTest : public ::testing::Test {
protected:
    explicit localeTest(const char* name) : m_Name(name) {}

    void SetUp() override { selectGeneratedLocale(m_Name); }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }

private:
    const char* m_Name;
};

class Latin1Locale : public localeTest {
protected:
    Latin1Locale() : localeTest("de_DE.ISO-8859-1") {}
};

class EucJpLocale : public localeTest {
protected:
    EucJpLocale() : localeTest("ja_JP.EUC-JP") {}
};

TEST_F(Latin1Locale, EachByteIsItsCharacter)
{
    expectLines({
        {"accented letters", "caf\xE9 na\xEFve\n", {L"café naïve\n"}},
        {"UTF-8 bytes are two characters here", "\xC3\xA9\n", {L"Ã©\n"}},
    });
}

TEST_F(EucJpLocale, DecodesCharactersSplitAcrossBlocks)
{
    expectLines({
        {"two-byte characters", "\xC6\xFC\xCB\xDC\n", {L"日本\n"}},
        {"character split across blocks", padding + "\xC6\xFC\n", {widePadding + L"日\n"}},
    });
}

TEST_F(EucJpLocale, BytesTheLocaleRejectsEndReadingAsAReadError)
{
    struct rejected {
        const char* what;
        std::string bytes;
        bool endTheFile;
    };
    const rejected cases[] = {
        {"lead byte followed by ASCII", "\xC6", false},
        {"character cut off by the end of the file", "\xC6", true},
    };
    for (const rejected& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadErrorAt(c.bytes, c.endTheFile);
    }
}

} // namespace
} // namespace tokenfile::testing
