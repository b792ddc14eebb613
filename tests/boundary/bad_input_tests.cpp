// Bad input of every kind: each test feeds the library something hostile and
// then, in the fixture's TearDown, proves that it is still sound: every slot
// is empty, no descriptor was lost, and a fresh open and read succeed.

#include "support/library_calls.h"
#include "support/open_files.h"
#include "support/scratch_dir.h"

#include "boundary/file_table.h"
#include "messages/last_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tokenfile::testing {
namespace {

namespace fs = std::filesystem;

std::wstring readLine(int32_t handle, int32_t size = 256)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
    if (getLine(handle, buffer.data(), size) != 1) {
        return L"<nothing>";
    }
    return std::wstring(buffer.data());
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override { m_Descriptors = openDescriptors(); }

    void TearDown() override
    {
        for (std::size_t slot = 0; slot < fileTable.size(); ++slot) {
            EXPECT_EQ(fileTable[slot], nullptr) << "handle " << slot << " left open";
        }
        EXPECT_EQ(openDescriptors(), m_Descriptors) << "descriptors leaked";

        const std::wstring probe = m_Dir.write("probe.txt", "17 2.5\nok\n");
        int32_t handle = -1;
        ASSERT_EQ(openFileHandle(probe.c_str(), &handle), 1) << "open after the bad input";
        int32_t number = 0;
        double real = 0.0;
        EXPECT_EQ(getInt(handle, &number), 1);
        EXPECT_EQ(number, 17);
        EXPECT_EQ(getDouble(handle, &real), 1);
        EXPECT_EQ(real, 2.5);
        EXPECT_EQ(readLine(handle), L"ok\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
    }

    scratchDir m_Dir;

private:
    long m_Descriptors = -1;
};

#ifdef _WIN32
#define POSIX_ONLY() GTEST_SKIP() << "POSIX only"
#else
#define POSIX_ONLY() (void)0
#endif

// Bytes that do not decode are the decoding's to test (decoding_tests).
TEST_F(BadInput, NulBytesAreCharactersOfTheirTokenAndLine)
{
    const std::wstring file = m_Dir.write("binary.bin", std::string("12\0 34\n56\n", 10));

    const int32_t tokens = openOrFail(file);
    int32_t number = -1;
    EXPECT_EQ(getInt(tokens, &number), 1);
    EXPECT_EQ(number, 12); // the NUL ends the number
    EXPECT_EQ(getInt(tokens, &number), 1);
    EXPECT_EQ(number, 34);
    EXPECT_EQ(getInt(tokens, &number), 1);
    EXPECT_EQ(number, 56);

    const int32_t lines = openOrFail(file);
    wchar_t buffer[16];
    ASSERT_EQ(getLine(lines, buffer, 16), 1);
    EXPECT_EQ(std::wstring(buffer, 8), std::wstring(L"12\0 34\n\0", 8));
    ASSERT_EQ(getLine(lines, buffer, 16), 1);
    EXPECT_STREQ(buffer, L"56\n");

    EXPECT_EQ(closeFileHandle(tokens), 1);
    EXPECT_EQ(closeFileHandle(lines), 1);
}

TEST_F(BadInput, HundredMegabyteLineArrivesWholeInSmallPieces)
{
    constexpr std::size_t lineLength = 100'000'000;
    constexpr std::size_t chunk = 1 << 20;
    const std::string digits = [] {
        std::string text;
        while (text.size() < chunk + 10) {
            text += "0123456789";
        }
        return text;
    }();
    const fs::path path = m_Dir.path() / "long-line.txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t written = 0; written < lineLength; written += chunk) {
            out.write(digits.data() + written % 10,
                      static_cast<std::streamsize>(std::min(chunk, lineLength - written)));
        }
        out << "\ntail\n";
        ASSERT_TRUE(out.good());
    }

    constexpr int32_t size = 4097;
    const std::wstring pattern(digits.begin(), digits.begin() + size + 10);
    const int32_t handle = openOrFail(path.wstring());
    std::vector<wchar_t> piece(size);
    std::size_t received = 0;
    bool whole = true;
    while (whole && getLine(handle, piece.data(), size) == 1) {
        const std::size_t length = std::wcslen(piece.data());
        const bool last = piece[length - 1] == L'\n';
        const std::size_t text = last ? length - 1 : length;
        whole = (last || length == size - 1) && std::wmemcmp(piece.data(), pattern.data() + received % 10, text) == 0;
        received += text;
        if (last) {
            break;
        }
    }
    EXPECT_TRUE(whole) << "a piece was short or wrong after " << received << " characters";
    EXPECT_EQ(received, lineLength);
    EXPECT_EQ(readLine(handle), L"tail\n");
    EXPECT_EQ(readLine(handle), L"<nothing>");
    EXPECT_EQ(closeFileHandle(handle), 1);
    fs::remove(path);
}

struct digitRun {
    const char* name;
    std::string run;
    int32_t integer;
    double real;
};

void PrintTo(const digitRun& c, std::ostream* out)
{
    *out << c.name;
}

class DigitRun : public BadInput, public ::testing::WithParamInterface<digitRun> {};

TEST_P(DigitRun, IsOneTokenAndTheNextCallStartsAfterIt)
{
    const digitRun& c = GetParam();
    const std::wstring file = m_Dir.write("digits.txt", c.run + " 42\n");

    const int32_t integers = openOrFail(file);
    int32_t number = -1;
    EXPECT_EQ(getInt(integers, &number), 1);
    EXPECT_EQ(number, c.integer);
    EXPECT_EQ(getInt(integers, &number), 1);
    EXPECT_EQ(number, 42);

    const int32_t reals = openOrFail(file);
    double real = -1.0;
    EXPECT_EQ(getDouble(reals, &real), 1);
    EXPECT_EQ(real, c.real);
    EXPECT_EQ(getDouble(reals, &real), 1);
    EXPECT_EQ(real, 42.0);

    EXPECT_EQ(closeFileHandle(integers), 1);
    EXPECT_EQ(closeFileHandle(reals), 1);
}

constexpr std::size_t megabyte = 1'000'000;
constexpr int32_t largestInt = std::numeric_limits<int32_t>::max();
const double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    MegabyteRuns, DigitRun,
    ::testing::Values(digitRun{"NinesSaturateAndOverflow", std::string(megabyte, '9'), largestInt, infinity},
                      digitRun{"LeadingZerosKeepTheValue", std::string(megabyte, '0') + "5", 5, 5.0},
                      digitRun{"ExponentMarkWithoutDigitsEndsIt", std::string(megabyte, '1') + "e", largestInt,
                               infinity}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BadInput, FileTruncatedWhileOpenEndsAfterWhatWasAlreadyRead)
{
    POSIX_ONLY(); // Windows refuses to change a file that is open
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
        text += "123456\n";
    }
    const std::wstring file = m_Dir.write("shrinking.txt", text);
    const int32_t handle = openOrFail(file);
    EXPECT_EQ(readLine(handle), L"123456\n");
    fs::resize_file(m_Dir.path() / "shrinking.txt", 0);

    int lines = 1;
    while (lines <= 100'000 && readLine(handle) == L"123456\n") {
        ++lines;
    }
    EXPECT_LT(lines, 100'000) << "read past the truncation";
    EXPECT_EQ(readLine(handle), L"<nothing>");
    int32_t number = -1;
    EXPECT_EQ(getInt(handle, &number), 0);
    EXPECT_EQ(lastMessage(), L"error reading file");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST_F(BadInput, FileRemovedWhileOpenStillReadsToItsEnd)
{
    POSIX_ONLY(); // Windows refuses to remove a file that is open
    std::string text;
    for (int i = 0; i < 30'000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    const std::wstring file = m_Dir.write("vanishing.txt", text);
    const int32_t handle = openOrFail(file);
    EXPECT_EQ(readLine(handle), L"line 0\n");
    ASSERT_TRUE(fs::remove(m_Dir.path() / "vanishing.txt"));

    int lines = 1;
    while (readLine(handle) == L"line " + std::to_wstring(lines) + L"\n") {
        ++lines;
    }
    EXPECT_EQ(lines, 30'000);
    EXPECT_EQ(closeFileHandle(handle), 1);

    int32_t untouched = 99;
    EXPECT_EQ(openFileHandle(file.c_str(), &untouched), 0);
    EXPECT_EQ(untouched, 99);
}

// The message it leaves is the last error's to test (last_error_tests).
TEST_F(BadInput, NameOfFiveThousandCharactersFailsTheOpenAndLeavesTheHandle)
{
    const std::wstring name = m_Dir.name("") + std::wstring(5000 - m_Dir.name("").size(), L'n');
    ASSERT_EQ(name.size(), 5000U);
    int32_t handle = 99;
    EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
    EXPECT_EQ(handle, 99);
}

TEST_F(BadInput, NameBeyondAsciiOpensTheFileAndStandsExactlyInTheMessage)
{
    // Latin, Greek, CJK and a character outside the Basic Multilingual Plane.
    const wchar_t* wideName = L"donn\u00e9es-\u03a9\u03bc\u03ad\u03b3\u03b1-\u65e5\u672c-\U0001F600.txt";
    const char8_t* utf8Name = u8"donn\u00e9es-\u03a9\u03bc\u03ad\u03b3\u03b1-\u65e5\u672c-\U0001F600.txt";
    {
        std::ofstream out(m_Dir.path() / fs::path(utf8Name), std::ios::binary);
        out << "7\n";
    }
    const std::wstring file = m_Dir.path().wstring() + L"/" + wideName;
    const int32_t handle = openOrFail(file);
    int32_t number = -1;
    EXPECT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(closeFileHandle(handle), 1);

    const std::wstring missing = file + L".missing";
    int32_t untouched = 99;
    EXPECT_EQ(openFileHandle(missing.c_str(), &untouched), 0);
    EXPECT_EQ(lastMessage(), L"File \"" + missing + L"\" could not be opened");
}

#ifndef _WIN32
// Ends the test process with a message when the test is not over within its
// time: a FIFO the library waits on wrongly would otherwise hang the run.
class watchdog {
public:
    explicit watchdog(std::chrono::seconds limit)
        : m_Thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Done.wait_for(lock, limit, [this] { return m_Over; })) {
                  std::fputs("the test did not end in time: a read or an open waits for nothing\n", stderr);
                  std::abort();
              }
          })
    {
    }
    ~watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Over = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Over = false;
    std::thread m_Thread;
};

// A FIFO opens as fopen(name, "r") opens it: the open waits for a writer,
// each read waits for the writer's data, and the end of the file comes when
// the writer closes. Here the writer comes only after the reader has begun
// to open, and sends its text in pieces that cut a number and a line; the
// pauses give the reader the chance to open early and to find a piece
// missing, which a reader that does not wait takes for the end of the file.
TEST_F(BadInput, FifoOpenedBeforeItsWriterWaitsForItAndReadsAllItSends)
{
    const fs::path fifo = m_Dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const watchdog guard(std::chrono::seconds(30));
    std::atomic<bool> writerOpening{false};
    std::thread writer([&] {
        // A reader that went early makes the writes fail with EPIPE, not
        // end the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        pause();
        pause();
        writerOpening = true;
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (const std::string piece : {"12 3", ".5\nli", "ne\n"}) {
            pause();
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                break;
            }
        }
        ::close(fd);
    });

    const int32_t handle = openOrFail(fifo.wstring());
    EXPECT_TRUE(writerOpening) << "the open did not wait for the writer";
    int32_t number = -1;
    double real = -1.0;
    EXPECT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(getDouble(handle, &real), 1);
    EXPECT_EQ(real, 3.5);
    EXPECT_EQ(readLine(handle), L"line\n");
    EXPECT_EQ(readLine(handle), L"<nothing>");
    EXPECT_EQ(getInt(handle, &number), 0);
    EXPECT_EQ(lastMessage(), L"error reading file");
    EXPECT_EQ(closeFileHandle(handle), 1);
    // A writer still waiting for a reader, after an open that failed or did
    // not wait, is let through.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
}

// A writer that was there before the open and closed before the reads: the
// open does not wait, and what it wrote is all read, then the end.
TEST_F(BadInput, FifoWithWriterReadsWhatWasWritten)
{
    const fs::path fifo = m_Dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Linux opens a FIFO for reading and writing at once: a writer that needs
    // no reader to open.
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string text = "12 3.5\nline\n";
    EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const int32_t handle = openOrFail(fifo.wstring());
    ::close(writer);

    int32_t number = -1;
    double real = -1.0;
    EXPECT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(getDouble(handle, &real), 1);
    EXPECT_EQ(real, 3.5);
    EXPECT_EQ(readLine(handle), L"line\n");
    EXPECT_EQ(readLine(handle), L"<nothing>");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST_F(BadInput, NullDeviceReadsAsAnEmptyFile)
{
    const int32_t handle = openOrFail(L"/dev/null");
    EXPECT_EQ(readLine(handle), L"<nothing>");
    double real = -1.0;
    EXPECT_EQ(getDouble(handle, &real), 0);
    EXPECT_EQ(lastMessage(), L"error reading file");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST_F(BadInput, ZeroDeviceReadsAsEndlessNulCharacters)
{
    const int32_t handle = openOrFail(L"/dev/zero");
    wchar_t buffer[8];
    for (int piece = 0; piece < 3; ++piece) {
        ASSERT_EQ(getLine(handle, buffer, 8), 1);
        EXPECT_EQ(std::wstring(buffer, 8), std::wstring(8, L'\0'));
    }
    int32_t number = -1;
    EXPECT_EQ(getInt(handle, &number), 0); // a NUL is neither blank nor digit
    EXPECT_EQ(number, 0);
    EXPECT_EQ(lastMessage(), L"Digit expected\n");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

// Lowers the descriptor limit for the object's life.
class descriptorLimit {
public:
    explicit descriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_Previous);
        rlimit lowered = m_Previous;
        lowered.rlim_cur = soft;
        m_Set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~descriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_Previous); }
    bool set() const { return m_Set; }

private:
    rlimit m_Previous{};
    bool m_Set = false;
};

TEST_F(BadInput, RunningOutOfDescriptorsFailsTheOpenAndKeepsEveryHandle)
{
    const std::wstring file = m_Dir.write("numbers.txt", "5\n");
    std::vector<int32_t> handles;
    {
        descriptorLimit limit(static_cast<rlim_t>(openDescriptors() + 20));
        ASSERT_TRUE(limit.set());
        int32_t handle = -1;
        while (handles.size() < 1000 && openFileHandle(file.c_str(), &handle) == 1) {
            handles.push_back(handle);
        }
        ASSERT_LT(handles.size(), 1000U) << "the limit was never reached";
        EXPECT_GE(handles.size(), 10U);
        EXPECT_EQ(handle, handles.back()) << "a failed open wrote the handle";
        EXPECT_EQ(lastMessage(), L"File \"" + file + L"\" could not be opened");
    }
    EXPECT_EQ(fileTable.size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i], static_cast<int32_t>(i));
        int32_t number = -1;
        EXPECT_EQ(getInt(handles[i], &number), 1);
        EXPECT_EQ(number, 5);
    }
    for (int32_t handle : handles) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}
#endif

TEST_F(BadInput, HundredThousandOpenCloseCyclesReuseTheLowestHandle)
{
    const std::wstring file = m_Dir.write("cycle.txt", "3\n");
    const int32_t keeper = openOrFail(file);
    int failures = 0;
    for (int cycle = 0; cycle < 100'000 && failures == 0; ++cycle) {
        int32_t handle = -1;
        int32_t number = -1;
        const bool ok = openFileHandle(file.c_str(), &handle) == 1 && handle == 1 && getInt(handle, &number) == 1
            && number == 3 && closeFileHandle(handle) == 1;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "cycle " << cycle << " gave handle " << handle;
        }
    }
    EXPECT_EQ(fileTable.size(), 2U);
    int32_t number = -1;
    EXPECT_EQ(getInt(keeper, &number), 1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(closeFileHandle(keeper), 1);
}

} // namespace
} // namespace tokenfile::testing
