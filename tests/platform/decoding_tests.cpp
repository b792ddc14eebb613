// Decoding on POSIX: UTF-8 in the plain "C"/"POSIX" locale and in UTF-8
// locales, including characters split across the stream's read blocks;
// bytes that do not decode end reading with the error indicator set, for
// lines and tokens alike.
//
// POSIX only: on Windows the C runtime's "C" locale maps each byte to one
// character instead, and these tests are skipped.

#include "platform/input_stream.h"
#include "support/library_calls.h"
#include "support/read_error.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

#if defined(_WIN32)
#define TOKENFILE_POSIX_ONLY() GTEST_SKIP() << "POSIX only: UTF-8 decoding in the C locale"
#else
#define TOKENFILE_POSIX_ONLY() static_cast<void>(0)
#endif

struct decodedFile {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> lines;
};

// `encoded` placed so that its first byte is the last of the first read
// block, splitting the character across two blocks.
decodedFile splitAtBlockEnd(const char* what, const std::string& encoded, const std::wstring& decoded)
{
    const std::string padding(inputStream::blockSize - 1, 'p');
    return {what, padding + encoded + "\n", {std::wstring(padding.begin(), padding.end()) + decoded + L"\n"}};
}

const std::vector<decodedFile> decodedFiles = {
    // clang-format off
    {"accented letters", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\nna\xC3\xAFve caf\xC3\xA9\n",
     {L"Crème brûlée\n", L"naïve café\n"}},
    // clang-format on
    {"three-byte characters", "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC\n", {L"日本 €\n"}},
    {"four-byte character", "smile \xF0\x9F\x98\x80\n", {L"smile \U0001F600\n"}},
    splitAtBlockEnd("two-byte character split across blocks", "\xC3\xA9", L"é"),
    splitAtBlockEnd("three-byte character split across blocks", "\xE2\x82\xAC", L"€"),
    splitAtBlockEnd("four-byte character split across blocks", "\xF0\x9F\x98\x80", L"\U0001F600"),
};

TEST(Decoding, Utf8FileReadsWholeInCAndUtf8Locales)
{
    TOKENFILE_POSIX_ONLY();
    if (sizeof(wchar_t) < 4) {
        GTEST_SKIP() << "needs a 32-bit wchar_t";
    }
    scratchDir dir;
    for (const char* localeName : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(localeName);
        if (std::setlocale(LC_ALL, localeName) == nullptr) {
            ADD_FAILURE() << "locale not available";
            continue;
        }
        for (const decodedFile& file : decodedFiles) {
            SCOPED_TRACE(file.what);
            const int32_t handle = openOrFail(dir.write("utf8.txt", file.bytes));
            EXPECT_EQ(readAllLines(handle), file.lines);
            EXPECT_EQ(closeFileHandle(handle), 1);
        }
    }
    std::setlocale(LC_ALL, "C");
}

// Each case stands between "before" and "after" on the second line, or ends
// the file there.
TEST(Decoding, BytesThatDoNotDecodeEndReadingAsAReadError)
{
    TOKENFILE_POSIX_ONLY();
    struct badBytes {
        const char* what;
        std::string bytes;
        bool endTheFile;
    };
    const badBytes cases[] = {
        {"lone continuation byte", "\x80", false},
        {"byte that never starts a character", "\xFF", false},
        {"overlong form", "\xC0\xAF", false},
        {"overlong three-byte form", "\xE0\x80\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        // clang-format off
        {"lead byte followed by ASCII", "\xC3" "A", false},
        // clang-format on
        {"lead byte followed by an ASCII parenthesis", "\xC3\x28", false},
        {"character cut off by the end of the file", "\xC3", true},
    };
    for (const badBytes& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadErrorAt(c.bytes, c.endTheFile);
    }
}

} // namespace
} // namespace tokenfile::testing
