// Decoding on POSIX: UTF-8 in the plain "C"/"POSIX" locale and in UTF-8
// locales, including characters split across the stream's read blocks and
// across the short reads of a pipe; bytes that do not decode end reading
// with the error indicator set, for lines and tokens alike.
//
// POSIX only: on Windows the C runtime's "C" locale maps each byte to one
// character instead, and these tests are skipped.

#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/read_error.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32
// A FIFO fed by a thread of its own in short pieces: the first piece of
// `first` bytes, then pieces of `size`, each written once the reader has
// taken the one before, so that each of the stream's reads returns one
// piece. The writer closes its end when done, or early when the reader
// closes the FIFO.
class fifoInPieces {
public:
    fifoInPieces(const std::filesystem::path& fifo, std::string text, std::size_t first, std::size_t size)
    {
        // A reader of the test's own lets the write end open at once, before
        // the library's handle exists; the handle then opens with a writer.
        const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        m_Writer = ::open(fifo.c_str(), O_WRONLY);
        EXPECT_GE(m_Writer, 0) << "the FIFO's write end does not open";
        handle = openOrFail(fifo.wstring());
        ::close(holder);
        std::signal(SIGPIPE, SIG_IGN); // a write after the reader closed fails instead
        m_Thread = std::thread([this, text = std::move(text), first, size] {
            writePieces(text, first, size);
            ::close(m_Writer); // the end of the file
        });
    }

    // Closes the handle, then waits for the writer to close its end.
    ~fifoInPieces()
    {
        closeFileHandle(handle);
        m_Thread.join();
    }

    fifoInPieces(const fifoInPieces&) = delete;
    fifoInPieces& operator=(const fifoInPieces&) = delete;

    int32_t handle = -1;

private:
    void writePieces(const std::string& text, std::size_t first, std::size_t size) const
    {
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = std::min(at == 0 && first != 0 ? first : size, text.size() - at);
            if (::write(m_Writer, text.data() + at, length) != static_cast<ssize_t>(length)) {
                return;
            }
            at += length;
            // Until the reader has taken the piece, or has gone.
            for (int queued = 1; ::ioctl(m_Writer, FIONREAD, &queued) == 0 && queued != 0;) {
                pollfd state{m_Writer, 0, 0};
                if (::poll(&state, 1, 0) > 0 && (state.revents & POLLERR) != 0) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    int m_Writer = -1;
    std::thread m_Thread;
};
#endif

// Characters of two, three and four bytes after zero to three ASCII bytes,
// written in pieces of one to four bytes at every phase, so that each is cut
// at each of its places, even more than once: the tokens and lines read as
// from a file.
TEST(Decoding, CharactersSplitAcrossShortReadsOfAPipeReadWhole)
{
    TOKENFILE_POSIX_ONLY();
#ifndef _WIN32
    if (sizeof(wchar_t) < 4) {
        GTEST_SKIP() << "needs a 32-bit wchar_t";
    }
    // The token readers take each character as the end of a number.
    const std::string tokens = "12\xE2\x82\xAC"
                               "3.5\xF0\x9F\x98\x80"
                               "7\xC3\xA9"
                               "0.25\xE2\x82\xAC"
                               "9\n";
    std::string lines;
    std::vector<std::wstring> expectedLines;
    const std::pair<std::string, std::wstring> characters[] = {
        {"\xC3\xA9", L"\u00E9"}, {"\xE2\x82\xAC", L"\u20AC"}, {"\xF0\x9F\x98\x80", L"\U0001F600"}};
    for (const auto& [bytes, character] : characters) {
        for (std::size_t before = 0; before <= 3; ++before) {
            lines += std::string(before, 'a') + bytes + bytes + "z\n";
            expectedLines.push_back(std::wstring(before, L'a') + character + character + L"z\n");
        }
    }
    scratchDir dir;
    for (std::size_t size = 1; size <= 4; ++size) {
        for (std::size_t first = 0; first < size; ++first) {
            SCOPED_TRACE("pieces of " + std::to_string(size) + " bytes after " + std::to_string(first));
            const std::filesystem::path fifo = dir.path() / ("fifo" + std::to_string(size) + std::to_string(first));
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            const fifoInPieces pipe(fifo, tokens + lines, first, size);
            int32_t number = -1;
            double real = -1.0;
            EXPECT_EQ(getInt(pipe.handle, &number), 1);
            EXPECT_EQ(number, 12);
            EXPECT_EQ(getDouble(pipe.handle, &real), 1);
            EXPECT_EQ(real, 3.5);
            EXPECT_EQ(getInt(pipe.handle, &number), 1);
            EXPECT_EQ(number, 7);
            EXPECT_EQ(getDouble(pipe.handle, &real), 1);
            EXPECT_EQ(real, 0.25);
            EXPECT_EQ(getInt(pipe.handle, &number), 1);
            EXPECT_EQ(number, 9);
            EXPECT_EQ(readAllLines(pipe.handle), expectedLines);
        }
    }
#endif
}

// A byte-order mark that comes in pieces is found all the same: the first
// read waits until the mark is whole or ruled out.
TEST(Decoding, MarkSplitAcrossShortReadsOfAPipeIsFound)
{
#ifndef _WIN32
    const std::string utf16 = std::string("1\0"
                                          "2\0 \0\xE9\0\n\0",
                                          10);
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8",
         "\xEF\xBB\xBF"
         "12 \xC3\xA9\n"},
        {"UTF-16LE", "\xFF\xFE" + utf16},
        {"no mark after its first byte",
         "\xEF"
         "12\n"},
    };
    scratchDir dir;
    int number = 0;
    for (const auto& [what, bytes] : files) {
        for (std::size_t size = 1; size <= 2; ++size) {
            SCOPED_TRACE(std::string(what) + " in pieces of " + std::to_string(size));
            const std::filesystem::path fifo = dir.path() / ("fifo" + std::to_string(number++));
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            const fifoInPieces pipe(fifo, bytes, 0, size);
            int32_t value = -1;
            if (bytes[0] == '\xEF' && bytes[1] != '\xBB') {
                EXPECT_EQ(getInt(pipe.handle, &value), 0) << "the byte stays, and does not decode";
                continue;
            }
            EXPECT_EQ(getInt(pipe.handle, &value), 1);
            EXPECT_EQ(value, 12);
            EXPECT_EQ(readAllLines(pipe.handle), std::vector<std::wstring>{L"\u00E9\n"});
        }
    }
#endif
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
