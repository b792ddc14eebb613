// What Windows does differently: opening as the C runtime does, many files at
// once, text-mode line ends across read blocks, how bytes become characters,
// the C runtime's conversion under a comma locale, and limits counted in
// 16-bit units and the file sizes that a block is sized by (both checked on
// every platform).

#include "messages/last_error.h"
#include "platform/file_access.h"
#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/platform.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tokenfile::testing {
namespace {

#define TOKENFILE_WINDOWS_ONLY(why)                                                                                    \
    if (!onWindows) {                                                                                                  \
        GTEST_SKIP() << "Windows only: " why;                                                                          \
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

// A file's size is known where it lies on disk, and only there: a pipe and
// the null device keep it unknown (-1), as a stream from them must not take a
// block sized by it.
TEST(PlatformFileSize, KnownForFilesOnDiskOnly)
{
    scratchDir dir;
    const std::wstring nullDevice = onWindows ? L"NUL" : L"/dev/null";
    struct {
        const char* what;
        std::wstring name;
        std::int64_t size;
    } const cases[] = {
        {"a file", dir.write("sized.txt", std::string(100003, '7')), 100003},
        {"an empty file", dir.write("empty.txt", ""), 0},
        {"the null device", nullDevice, -1},
    };
    for (const auto& c : cases) {
        platform::systemFile file = platform::openForReading(c.name.c_str());
        ASSERT_NE(file.handle, platform::noFile) << c.what;
        EXPECT_EQ(platform::fileSize(file), c.size) << c.what;
        platform::closeSystemFile(file);
    }
    // The read end of a pipe that holds bytes.
    platform::systemFile pipeEnd;
#if defined(_WIN32)
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writeEnd, "12\n", 3, &written, nullptr));
    pipeEnd.handle = reinterpret_cast<std::intptr_t>(readEnd);
#else
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "12\n", 3), 3);
    pipeEnd.handle = ends[0];
#endif
    EXPECT_EQ(platform::fileSize(pipeEnd), -1) << "a pipe";
    platform::closeSystemFile(pipeEnd);
#if defined(_WIN32)
    ::CloseHandle(writeEnd);
#else
    ::close(ends[1]);
#endif
}

#if defined(_WIN32)
// Opening fails and succeeds where the C runtime's _wfopen(name, L"r") does:
// the two are asked about the same names in the same state.
TEST(PlatformOpening, OpensWhereTheRuntimeOpens)
{
    scratchDir dir;
    const std::wstring present = dir.write("present.txt", "7\n");
    const std::wstring folder = dir.name("folder");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // The host writing the file through the runtime, and another holding it
    // without letting anyone read.
    const std::wstring written = dir.name("written.txt");
    std::FILE* writer = ::_wfopen(written.c_str(), L"w");
    ASSERT_NE(writer, nullptr);
    std::fputs("8\n", writer);
    std::fflush(writer);
    const std::wstring locked = dir.write("locked.txt", "9\n");
    HANDLE lock = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    struct {
        const char* what;
        std::wstring name;
        bool opens;
    } const cases[] = {
        {"a file", present, true},
        {"a missing file", dir.name("missing.txt"), false},
        {"a missing folder", dir.name("missing") + L"\\x.txt", false},
        {"a folder", folder, false},
        {"a file the host has open for writing", written, true},
        {"a file opened without sharing", locked, false},
        {"an empty name", L"", false},
    };
    for (const auto& c : cases) {
        std::FILE* theirs = ::_wfopen(c.name.c_str(), L"r");
        EXPECT_EQ(theirs != nullptr, c.opens) << "the runtime, " << c.what;
        if (theirs != nullptr) {
            std::fclose(theirs);
        }
        int32_t handle = -1;
        EXPECT_EQ(openFileHandle(c.name.c_str(), &handle), c.opens ? 1 : 0) << c.what;
        if (c.opens) {
            int32_t value = 0;
            EXPECT_EQ(getInt(handle, &value), 1) << c.what;
            EXPECT_GT(value, 0) << c.what;
            closeFileHandle(handle);
        }
    }
    ::CloseHandle(lock);
    std::fclose(writer);
}

// The runtime's own table holds about 509 streams and is shared with the
// host; the library's files are not in it.
TEST(PlatformManyFiles, HoldsFiveThousandFilesOpenAndReadsEach)
{
    constexpr int32_t count = 5000;
    scratchDir dir;
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < count; ++i) {
        const std::string text = std::to_string(i) + "\r\n";
        handles.push_back(openOrFail(dir.write("f" + std::to_string(i) + ".txt", text)));
        ASSERT_FALSE(HasFatalFailure()) << "file " << i;
    }
    // The host's own streams still open while the library holds them all.
    std::FILE* host = ::_wfopen(dir.name("f0.txt").c_str(), L"r");
    EXPECT_NE(host, nullptr);
    if (host != nullptr) {
        std::fclose(host);
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = -1;
        ASSERT_EQ(getInt(handles[static_cast<std::size_t>(i)], &value), 1) << "file " << i;
        ASSERT_EQ(value, i);
        wchar_t rest[8];
        ASSERT_EQ(getLine(handles[static_cast<std::size_t>(i)], rest, 8), 0) << "file " << i;
    }
    for (int32_t handle : handles) {
        ASSERT_EQ(closeFileHandle(handle), 1);
    }
}
#endif

} // namespace
} // namespace tokenfile::testing
