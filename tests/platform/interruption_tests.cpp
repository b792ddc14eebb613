// POSIX: a signal whose handler does not restart system calls ends a wait,
// as it ends fopen's and fgetwc's: the open of a FIFO without a writer fails
// with EINTR, and a read waiting for data fails its call with EINTR, after
// which the calls read on exactly as without the signal. A handler that
// restarts calls changes nothing.

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tokenfile::testing {
namespace {

#ifndef _WIN32

void ignoreSignal(int) {}

// SIGUSR1 sent to the calling thread every 2 ms while the object lives,
// with a handler that does nothing, installed with or without SA_RESTART.
class signalRain {
public:
    explicit signalRain(bool restart) : m_Target(::pthread_self())
    {
        struct sigaction action {};
        action.sa_handler = ignoreSignal;
        action.sa_flags = restart ? SA_RESTART : 0;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &m_Before);
        m_Thread = std::thread([this] {
            while (!m_Stop) {
                ::pthread_kill(m_Target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~signalRain()
    {
        m_Stop = true;
        m_Thread.join();
        ::sigaction(SIGUSR1, &m_Before, nullptr);
    }
    signalRain(const signalRain&) = delete;
    signalRain& operator=(const signalRain&) = delete;

private:
    pthread_t m_Target;
    struct sigaction m_Before {};
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// How long a call may wait for a signal to end it: then the writer comes
// anyway, so that a call that waits on through the signals fails its test
// rather than hanging it.
constexpr auto waitAtMost = std::chrono::seconds(5);

// A FIFO whose writer writes `first` at once and `rest` when told (or once
// waitAtMost has passed), then closes.
class fifoWriter {
public:
    fifoWriter(const std::string& path, std::string first, std::string rest)
        : m_Thread([this, path, first = std::move(first), rest = std::move(rest)] {
              const int fd = ::open(path.c_str(), O_WRONLY);
              if (fd < 0) {
                  return;
              }
              write(fd, first);
              const auto giveUp = std::chrono::steady_clock::now() + waitAtMost;
              while (!m_Go && std::chrono::steady_clock::now() < giveUp) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              write(fd, rest);
              ::close(fd);
          })
    {
    }
    ~fifoWriter()
    {
        m_Go = true;
        m_Thread.join();
    }
    fifoWriter(const fifoWriter&) = delete;
    fifoWriter& operator=(const fifoWriter&) = delete;

    void writeTheRest() { m_Go = true; }

private:
    static void write(int fd, const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0) {
                return;
            }
            done += static_cast<std::size_t>(put);
        }
    }

    std::atomic<bool> m_Go{false};
    std::thread m_Thread;
};

std::string makeFifo(const scratchDir& dir)
{
    const std::string path = (dir.path() / "fifo").string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

#endif

TEST(Interruptions, OpenOfAFifoWithoutAWriterEndsWithEintr)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: no signal interrupts a Windows call";
#else
    scratchDir dir;
    const std::string fifo = makeFifo(dir);
    const std::wstring name = dir.name("fifo");
    int32_t handle = 42;
    int32_t opened = 1;
    int reason = 0;
    {
        // A writer comes after waitAtMost, should the open wait on.
        std::atomic<bool> returned{false};
        std::thread late([&] {
            const auto giveUp = std::chrono::steady_clock::now() + waitAtMost;
            while (!returned && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!returned) {
                const int fd = ::open(fifo.c_str(), O_WRONLY);
                ::close(fd);
            }
        });
        signalRain rain(false);
        opened = openFileHandle(name.c_str(), &handle);
        reason = errno;
        returned = true;
        late.join();
    }
    if (opened == 1) {
        closeFileHandle(handle);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(reason, EINTR);
    EXPECT_EQ(handle, 42);
    EXPECT_EQ(lastMessage(), L"File \"" + name + L"\" could not be opened");
    EXPECT_TRUE(fileTable.empty());
    // A handler that restarts calls leaves the open waiting for its writer.
    fifoWriter writer(fifo, "5\n", "");
    {
        signalRain rain(true);
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 1);
    }
    int32_t value = 0;
    EXPECT_EQ(getInt(handle, &value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(closeFileHandle(handle), 1);
#endif
}

#ifndef _WIN32

// One call on the handle and what it gives: an integer, a real or a line.
struct call {
    enum { integer, real, line } kind;
    double value = 0;
    std::wstring text = L"";
};

struct interruptionCase {
    const char* what;
    const wchar_t* encoding; // nullptr: openFileHandle
    std::string first;       // written before the calls
    std::vector<call> before;
    call interrupted;        // waits for the rest, and is interrupted
    std::string rest;        // written after the interruption
    std::vector<call> after; // from the interrupted call on, made again
};

void PrintTo(const interruptionCase& c, std::ostream* out)
{
    *out << c.what;
}

// Makes `c` and checks what it gives; `waits` is true for the call that a
// signal interrupts, which must then fail as an interrupted read.
void expectCall(int32_t handle, const call& c, bool waits)
{
    reportError(L"earlier");
    errno = 0;
    int32_t result = 0;
    if (c.kind == call::integer) {
        int32_t value = -7;
        result = getInt(handle, &value);
        if (!waits) {
            EXPECT_EQ(value, static_cast<int32_t>(c.value));
        } else {
            EXPECT_EQ(value, -7) << "an interrupted call stores no value";
        }
    } else if (c.kind == call::real) {
        double value = -7;
        result = getDouble(handle, &value);
        EXPECT_EQ(value, waits ? -7 : c.value);
    } else {
        wchar_t line[64];
        result = getLine(handle, line, 64);
        if (!waits) {
            EXPECT_EQ(std::wstring(line), c.text);
        }
    }
    const int reason = errno;
    EXPECT_EQ(result, waits ? 0 : 1);
    if (waits) {
        EXPECT_EQ(reason, EINTR);
        EXPECT_EQ(lastMessage(), c.kind == call::line ? L"earlier" : L"error reading file");
    }
}

class InterruptedReads : public ::testing::TestWithParam<interruptionCase> {};

TEST_P(InterruptedReads, FailTheirCallAndTheNextCallsReadOnAsWithoutTheSignal)
{
    const interruptionCase& c = GetParam();
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "a handler that restarts calls" : "a handler that does not restart calls");
        scratchDir dir;
        const std::string fifo = makeFifo(dir);
        const std::wstring name = dir.name("fifo");
        fifoWriter writer(fifo, c.first, c.rest);
        int32_t handle = -1;
        ASSERT_EQ(c.encoding ? openFileHandleWithEncoding(name.c_str(), c.encoding, &handle)
                             : openFileHandle(name.c_str(), &handle),
                  1);
        for (const call& each : c.before) {
            expectCall(handle, each, false);
        }
        if (!restart) {
            signalRain rain(false);
            expectCall(handle, c.interrupted, true);
        }
        {
            // Restarted, the call waits through the signals for the rest.
            signalRain rain(true);
            std::thread later([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                writer.writeTheRest();
            });
            expectCall(handle, c.after.front(), false);
            later.join();
        }
        for (std::size_t i = 1; i < c.after.size(); ++i) {
            expectCall(handle, c.after[i], false);
        }
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

const call integer(int32_t value)
{
    return {call::integer, static_cast<double>(value)};
}
const call real(double value)
{
    return {call::real, value};
}
const call line(const wchar_t* text)
{
    return {call::line, 0, text};
}

const interruptionCase interruptionCases[] = {
    {"a number cut by the wait", nullptr, "12 3", {integer(12)}, integer(0), "4 5\n", {integer(34), integer(5)}},
    {"a number after blanks", nullptr, "12   ", {integer(12)}, integer(0), "  7\n", {integer(7)}},
    {"the file's first read", nullptr, "", {}, integer(0), "42\n", {integer(42)}},
    {"a real cut in its fraction", nullptr, "1.5 2.", {real(1.5)}, real(0), "25e1\n", {real(22.5)}},
    {"a line cut by the wait", nullptr, "ab\ncd", {line(L"ab\n")}, line(L""), "ef\n", {line(L"cdef\n")}},
    {"a character cut by the wait", nullptr, "x\xC3", {}, line(L""), "\xA9y\n", {line(L"x\u00E9y\n")}},
    {"UTF-16 cut inside a unit",
     L"utf-16le",
     std::string("1\0"
                 "2",
                 3),
     {},
     integer(0),
     std::string("\0"
                 "3\0 \0"
                 "9\0\n\0",
                 9),
     {integer(123), integer(9)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedReads, ::testing::ValuesIn(interruptionCases), nameFromWhat());

#endif

} // namespace
} // namespace tokenfile::testing
