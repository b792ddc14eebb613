// Hosts that call from several threads at once: readers that open, read and
// close files of their own while one thread opens and closes without pause
// (the table grows under the readers' feet) and others fail on purpose and
// read the message back. Every value read is checked, every handle has one
// owner at a time, and every message read is one that some call recorded.
// The run is bounded in time; a thread stuck past it aborts the test.

#include "boundary/file_table.h"
#include "platform/cache_lines.h"
#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tokenfile::testing {
namespace {

using steadyClock = std::chrono::steady_clock;

constexpr int readerCount = 4;
constexpr int failerCount = 3;
constexpr int rowsPerFile = 64;
// The opener holds up to this many handles at once: the table grows to 512
// slots while the readers read.
constexpr std::size_t openerBurstLimit = 320;
constexpr std::chrono::milliseconds runTime{1500};
// Far past the run: a thread still going then is stuck.
constexpr std::chrono::seconds stuckAfter{300};

// Who holds each handle. Two opens that give out one handle at once show as
// a claim on a handle that another thread holds.
class handleOwners {
public:
    // False when `handle` is out of the test's range or already held.
    bool claim(int32_t handle, int owner)
    {
        if (handle < 0 || static_cast<std::size_t>(handle) >= m_Owners.size()) {
            return false;
        }
        int none = 0;
        return m_Owners[static_cast<std::size_t>(handle)].compare_exchange_strong(none, owner + 1);
    }

    // Before the close: once closed, the handle may go to another thread.
    void release(int32_t handle) { m_Owners[static_cast<std::size_t>(handle)].store(0); }

private:
    std::array<std::atomic<int>, 4096> m_Owners{};
};

// What one thread did: its rounds, and the first problem it met, after
// which it stops. The main thread reports both.
struct threadReport {
    std::string name;
    long rounds = 0;
    std::string problem;

    bool fail(const std::string& what)
    {
        problem = what;
        return false;
    }
};

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

// The message as lastErrorMessage() delivers it, without gtest's checks
// (this runs off the main thread).
std::wstring messageNow()
{
    wchar_t text[256];
    if (lastErrorMessage(text) != 1) {
        return L"<lastErrorMessage failed>";
    }
    text[255] = L'\0';
    return text;
}

std::wstring formatted(const wchar_t* format, int32_t value)
{
    wchar_t text[128];
    std::swprintf(text, 128, format, value);
    return text;
}

// Row `row` of reader `reader`'s file: a line, an integer and a real.
std::wstring rowLine(int reader, int row)
{
    return L"reader " + std::to_wstring(reader) + L" row " + std::to_wstring(row) + L"\n";
}
int32_t rowInteger(int reader, int row)
{
    return reader * 100000 + row;
}
double rowReal(int reader, int row)
{
    return row + reader * 0.125; // exact in binary and in three decimals
}

std::string readerFile(int reader)
{
    std::string text;
    for (int row = 0; row < rowsPerFile; ++row) {
        char numbers[64];
        const double real = rowReal(reader, row);
        std::snprintf(numbers, sizeof numbers, "%d %.3f\n", rowInteger(reader, row), real);
        text += "reader " + std::to_string(reader) + " row " + std::to_string(row) + "\n" + numbers;
    }
    return text;
}

// One round of a reader: every row through all three readers, then the end
// of the file, on a handle of its own.
bool readRound(const std::wstring& file, int reader, handleOwners& owners, threadReport& report)
{
    int32_t handle = -1;
    if (openFileHandle(file.c_str(), &handle) != 1) {
        return report.fail("open failed: " + narrow(messageNow()));
    }
    if (!owners.claim(handle, reader)) {
        return report.fail("handle " + std::to_string(handle) + " given out while another thread held it");
    }
    wchar_t line[64];
    for (int row = 0; row < rowsPerFile; ++row) {
        int32_t integer = -1;
        double real = -1.0;
        if (getLine(handle, line, 64) != 1 || rowLine(reader, row) != line) {
            return report.fail("row " + std::to_string(row) + ": wrong line \"" + narrow(line) + "\"");
        }
        if (getInt(handle, &integer) != 1 || integer != rowInteger(reader, row)) {
            return report.fail("row " + std::to_string(row) + ": wrong integer " + std::to_string(integer));
        }
        if (getDouble(handle, &real) != 1 || real != rowReal(reader, row)) {
            return report.fail("row " + std::to_string(row) + ": wrong real " + std::to_string(real));
        }
    }
    if (getLine(handle, line, 64) != 0) {
        return report.fail("a line past the end of the file");
    }
    owners.release(handle);
    if (closeFileHandle(handle) != 1) {
        return report.fail("close failed: " + narrow(messageNow()));
    }
    return true;
}

// One round of the opener: a burst of handles on one file, one read, then
// every other handle closed and the rest after them, so that the free slots
// lie scattered for the next opens.
bool openRound(const std::wstring& file, std::size_t burst, handleOwners& owners, threadReport& report)
{
    constexpr int owner = readerCount + failerCount;
    std::vector<int32_t> held;
    for (std::size_t count = 0; count < burst; ++count) {
        int32_t handle = -1;
        if (openFileHandle(file.c_str(), &handle) != 1) {
            return report.fail("open failed: " + narrow(messageNow()));
        }
        if (!owners.claim(handle, owner)) {
            return report.fail("handle " + std::to_string(handle) + " given out while another thread held it");
        }
        held.push_back(handle);
    }
    int32_t value = -1;
    if (getInt(held.back(), &value) != 1 || value != 7) {
        return report.fail("wrong integer " + std::to_string(value));
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t at = static_cast<std::size_t>(pass); at < held.size(); at += 2) {
            owners.release(held[at]);
            if (closeFileHandle(held[at]) != 1) {
                return report.fail("close failed: " + narrow(messageNow()));
            }
        }
    }
    return true;
}

// A call that fails on purpose, and the message it records.
struct failingCall {
    std::function<int32_t()> call;
    std::wstring message;
};

// Failer `failer`'s calls: bad handles of its own, a missing file with a
// long name (a message of 255 characters and more, so that a torn copy
// shows), and token calls that fail on a file of its own.
std::vector<failingCall> failingCalls(const scratchDir& dir, int failer, int32_t ownHandle)
{
    const int32_t negative = -2 - failer;
    const int32_t missingHandle = 1000000 + failer;
    const std::wstring missing = dir.name("missing-" + std::string(300, static_cast<char>('a' + failer)));
    return {
        {[=] { return closeFileHandle(missingHandle); }, formatted(L"File %d does not exist", missingHandle)},
        {[=] {
             int32_t value = 0;
             return getInt(negative, &value);
         },
         formatted(L"getInt(): Handle out of range. %d", negative)},
        {[=] {
             double value = 0;
             return getDouble(negative, &value);
         },
         formatted(L"getDouble(): Handle out of range. %d", negative)},
        {[=] {
             wchar_t line[8];
             return getLine(negative, line, 8);
         },
         formatted(L"getLine(): Handle out of range. %d", negative)},
        {[=] {
             int32_t handle = 0;
             return openFileHandle(missing.c_str(), &handle);
         },
         (L"File \"" + missing + L"\" could not be opened").substr(0, 255)},
        // The file holds letters: each call consumes one, and past its end
        // the token calls fail with "error reading file".
        {[=] {
             int32_t value = 0;
             return getInt(ownHandle, &value);
         },
         L"Digit expected\n"},
        {[=] {
             double value = 0;
             return getDouble(ownHandle, &value);
         },
         L"Digit or '.' expected\n"},
    };
}

TEST(Threads, ReadersOpenerAndFailingCallsRunAtOnce)
{
    scratchDir dir;
    std::vector<std::wstring> readerFiles;
    for (int reader = 0; reader < readerCount; ++reader) {
        readerFiles.push_back(dir.write("reader" + std::to_string(reader) + ".txt", readerFile(reader)));
    }
    const std::wstring openerFile = dir.write("opener.txt", "7\n");
    const std::wstring letters = dir.write("letters.txt", std::string(1 << 16, 'x'));

    // The failers' own handles, opened before the run.
    std::vector<int32_t> failerHandles;
    std::set<std::wstring> possible = {L"error reading file"};
    std::vector<std::vector<failingCall>> calls;
    for (int failer = 0; failer < failerCount; ++failer) {
        failerHandles.push_back(openOrFail(letters));
        calls.push_back(failingCalls(dir, failer, failerHandles.back()));
        for (const failingCall& call : calls.back()) {
            possible.insert(call.message);
        }
    }

    handleOwners owners;
    std::vector<threadReport> reports(readerCount + failerCount + 1);
    std::atomic<int> finished{0};
    std::atomic<long> messagesRead{0};
    const auto deadline = steadyClock::now() + runTime;
    // The run lasts its time, and on a slow machine (valgrind) on until the
    // opener has grown the table by a whole burst under the others.
    std::atomic<bool> openerDone{false};
    const auto running = [&] { return steadyClock::now() < deadline || !openerDone.load(); };
    std::vector<std::thread> threads;
    for (int reader = 0; reader < readerCount; ++reader) {
        threadReport& report = reports[static_cast<std::size_t>(reader)];
        report.name = "reader " + std::to_string(reader);
        threads.emplace_back([&, reader] {
            while (running() && readRound(readerFiles[static_cast<std::size_t>(reader)], reader, owners, report)) {
                ++report.rounds;
            }
            ++finished;
        });
    }
    for (int failer = 0; failer < failerCount; ++failer) {
        threadReport& report = reports[static_cast<std::size_t>(readerCount + failer)];
        report.name = "failer " + std::to_string(failer);
        threads.emplace_back([&, failer] {
            const auto& mine = calls[static_cast<std::size_t>(failer)];
            long read = 0;
            while (running() && report.problem.empty()) {
                for (const failingCall& call : mine) {
                    if (call.call() != 0) {
                        report.fail("a call meant to fail succeeded, meant to record \"" + narrow(call.message) + "\"");
                        break;
                    }
                    const std::wstring message = messageNow();
                    ++read;
                    if (possible.count(message) == 0) {
                        report.fail("a message that no call records: \"" + narrow(message) + "\"");
                        break;
                    }
                }
                ++report.rounds;
            }
            messagesRead += read;
            ++finished;
        });
    }
    threadReport& openerReport = reports.back();
    openerReport.name = "opener";
    threads.emplace_back([&] {
        std::size_t burst = 1;
        bool grown = false;
        while ((steadyClock::now() < deadline || !grown) && openRound(openerFile, burst, owners, openerReport)) {
            ++openerReport.rounds;
            grown = grown || burst == openerBurstLimit;
            burst = burst >= openerBurstLimit ? 1 : std::min(burst * 2 + 3, openerBurstLimit);
        }
        openerDone = true;
        ++finished;
    });

    while (finished.load() < static_cast<int>(threads.size())) {
        if (steadyClock::now() > deadline + stuckAfter) {
            std::fprintf(stderr, "Threads: %d of %zu threads still running long after the run's end: stuck\n",
                         static_cast<int>(threads.size()) - finished.load(), threads.size());
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (const threadReport& report : reports) {
        SCOPED_TRACE(report.name);
        EXPECT_EQ(report.problem, "");
        EXPECT_GT(report.rounds, 0) << "no round finished in the time of the run";
    }
    EXPECT_GT(messagesRead.load(), 0);
    for (int32_t handle : failerHandles) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
    // Every handle is closed again, and the lowest free one comes first.
    for (std::size_t slot = 0; slot < fileTable.size(); ++slot) {
        ASSERT_EQ(fileTable[slot], nullptr) << "handle " << slot << " left open";
    }
    EXPECT_GE(fileTable.size(), openerBurstLimit);
    EXPECT_EQ(openOrFail(openerFile), 0);
    EXPECT_EQ(openOrFail(openerFile), 1);
    EXPECT_EQ(closeFileHandle(0), 1);
    EXPECT_EQ(closeFileHandle(1), 1);
}

// A record and its stream lie on cache lines of their own, whatever the heap
// put beside them: each starts on a line, and a small file's block starts on
// the first line after its stream. (Another thread's writes to a line that a
// reader loads slow the reader without changing any result.)
TEST(Threads, RecordsAndStreamsLieOnCacheLinesOfTheirOwn)
{
    scratchDir dir;
    const std::wstring small = dir.write("small.txt", "1 2 3\n");
    const auto line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % platform::cacheLine; };
    std::vector<int32_t> handles;
    for (int open = 0; open < 5; ++open) {
        handles.push_back(openOrFail(small));
        const fileInfo* record = findRecord(handles.back());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(line(record), 0U) << "record " << open;
        const std::unique_ptr<inputStream> stream = inputStream::open(small.c_str());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(line(stream.get()), 0U) << "stream " << open;
        EXPECT_GE(stream->next(), reinterpret_cast<const unsigned char*>(stream.get()) + sizeof(inputStream))
            << "stream " << open;
        EXPECT_EQ(line(stream->next()), 0U) << "stream " << open;
    }
    for (const int32_t handle : handles) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

// The table grows, block after block, while a reader reads on a handle it
// opened before: the reader takes no lock meanwhile, so only the table's
// publication of each new block orders the block's filling before the
// reader's look-ups in it (ThreadSanitizer reports one published relaxed).
TEST(Threads, TableGrowsUnderAReaderThatTakesNoLock)
{
    constexpr int32_t opens = 700; // the table doubles up to 1,024 slots
    scratchDir dir;
    std::string numbers;
    for (int row = 0; row < 1000000; ++row) {
        numbers += static_cast<char>('0' + row % 10);
        numbers += '\n';
    }
    const int32_t reading = openOrFail(dir.write("numbers.txt", numbers));
    const std::wstring small = dir.write("small.txt", "7\n");
    std::atomic<bool> started{false};
    std::atomic<bool> grown{false};
    std::string problem;
    long reads = 0;
    std::thread reader([&] {
        started = true;
        // Relaxed: the end of the growth must not order it before the reads.
        while (!grown.load(std::memory_order_relaxed)) {
            int32_t value = -1;
            if (getInt(reading, &value) != 1) {
                return; // the file is read: the growth took long
            }
            if (value != reads % 10) {
                problem = "read " + std::to_string(value) + " as number " + std::to_string(reads);
                return;
            }
            ++reads;
        }
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::vector<int32_t> held;
    for (int32_t open = 0; open < opens; ++open) {
        held.push_back(openOrFail(small));
    }
    grown.store(true, std::memory_order_relaxed);
    reader.join();
    EXPECT_EQ(problem, "");
    EXPECT_GT(reads, 0);
    for (int32_t handle : held) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
    EXPECT_EQ(closeFileHandle(reading), 1);
}

} // namespace
} // namespace tokenfile::testing
