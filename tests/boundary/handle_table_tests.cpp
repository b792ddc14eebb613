// Handles: numbering from 0, lowest-first reuse (also across the free-slot
// bitmap of a large table), the close messages, the handle check of the three
// readers, failed opens and the independence of two handles on one file.

#include "boundary/file_table.h"
#include "support/library_calls.h"
#include "support/open_files.h"
#include "support/scratch_dir.h"
#include "messages/trace.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tokenfile::testing {
namespace {

TEST(HandleTable, FirstOpensYieldZeroThenOneAndFreedHandleIsReusedFirst)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "1\n");
    EXPECT_EQ(openOrFail(file), 0);
    EXPECT_EQ(openOrFail(file), 1);
    ASSERT_EQ(closeFileHandle(0), 1);
    EXPECT_EQ(openOrFail(file), 0);
    EXPECT_EQ(openOrFail(file), 2);
    for (int32_t handle : {0, 1, 2}) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

TEST(HandleTable, ClosingKeepsTheSlotSoTheTableOnlyGrows)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "1\n");
    openOrFail(file);
    openOrFail(file);
    ASSERT_EQ(closeFileHandle(1), 1);
    ASSERT_EQ(closeFileHandle(0), 1);
    EXPECT_EQ(fileTable.size(), 2U);
    EXPECT_EQ(fileTable[0], nullptr);
    EXPECT_EQ(fileTable[1], nullptr);
    // The lowest slot comes back first even though the higher one was
    // freed first.
    EXPECT_EQ(openOrFail(file), 0);
    EXPECT_EQ(openOrFail(file), 1);
}

// The table holds handles 0 and 1; handle 0 is closed once before each case.
TEST(HandleTable, CloseFailsWithAlreadyClosedOrDoesNotExist)
{
    struct closeCase {
        int32_t handle;
        const wchar_t* message;
    };
    const closeCase cases[] = {
        {0, L"File 0 already closed"},
        {-1, L"File -1 does not exist"},
        {2, L"File 2 does not exist"},
        {5, L"File 5 does not exist"},
        {INT32_MIN, L"File -2147483648 does not exist"},
        {INT32_MAX, L"File 2147483647 does not exist"},
    };
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "1\n");
    openOrFail(file);
    openOrFail(file);
    ASSERT_EQ(closeFileHandle(0), 1);
    for (const closeCase& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(closeFileHandle(c.handle), 0);
        EXPECT_EQ(lastMessage(), c.message);
    }
    EXPECT_EQ(fileTable.size(), 2U);
    EXPECT_NE(fileTable[1], nullptr) << "a failed close must leave open handles alone";
}

// Every reader checks its handle the same way, naming itself in the message.
TEST(HandleTable, ReadersRejectHandlesOutOfRangeAndClosedHandles)
{
    struct reader {
        const wchar_t* name;
        std::function<int32_t(int32_t)> call;
    };
    wchar_t line[16];
    int32_t integer = 77;
    double real = 7.5;
    const reader readers[] = {
        {L"getLine", [&](int32_t h) { return getLine(h, line, 16); }},
        {L"getInt", [&](int32_t h) { return getInt(h, &integer); }},
        {L"getDouble", [&](int32_t h) { return getDouble(h, &real); }},
    };
    struct handleCase {
        int32_t handle;
        const wchar_t* problem; // the message after "<reader>(): "
    };
    // The table holds handles 0 (closed) and 1 (open).
    const handleCase cases[] = {
        {-1, L"Handle out of range. -1"}, {INT32_MIN, L"Handle out of range. -2147483648"},
        {2, L"Handle out of range. 2"},   {1000, L"Handle out of range. 1000"},
        {0, L"Invalid handle 0"},
    };
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "5 6.5\n");
    openOrFail(file);
    openOrFail(file);
    ASSERT_EQ(closeFileHandle(0), 1);
    for (const reader& r : readers) {
        for (const handleCase& c : cases) {
            SCOPED_TRACE(std::wstring(r.name) + L" " + std::to_wstring(c.handle));
            EXPECT_EQ(r.call(c.handle), 0);
            EXPECT_EQ(lastMessage(), std::wstring(r.name) + L"(): " + c.problem);
        }
    }
    EXPECT_EQ(integer, 77) << "a failed handle check writes no value";
    EXPECT_EQ(real, 7.5) << "a failed handle check writes no value";
    EXPECT_EQ(fileTable.size(), 2U);
}

TEST(HandleTable, FailedOpenRecordsTheNameAsPassedAndLeavesHandleAndTableAlone)
{
    scratchDir dir;
    const std::wstring missing = dir.name("missing.txt");
    const std::wstring relativeMissing = L"no such folder/missing.txt";
    const std::wstring names[] = {missing, relativeMissing, L""};
    const std::wstring file = dir.write("a.txt", "1\n");
    openOrFail(file);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name);
        int32_t handle = 42;
        EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(lastMessage(), L"File \"" + name + L"\" could not be opened");
        EXPECT_EQ(fileTable.size(), 1U);
    }
}

// The system's reason for a case: errno on POSIX, GetLastError() on Windows.
#ifdef _WIN32
#define REASON(posix, windows) static_cast<long>(windows)
#else
#define REASON(posix, windows) static_cast<long>(posix)
#endif

// What the system says survives the message and the trace that follow the
// failure; a directory, which POSIX opens, gets a reason of its own.
TEST(HandleTable, FailedOpenLeavesTheSystemsReasonForTheHost)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "1\n");
    struct reasonCase {
        const char* name;
        std::wstring fileName;
        long reason;
    };
    std::vector<reasonCase> cases = {
        {"missing file", dir.name("missing.txt"), REASON(ENOENT, ERROR_FILE_NOT_FOUND)},
        {"missing folder", dir.name("none/missing.txt"), REASON(ENOENT, ERROR_PATH_NOT_FOUND)},
        {"directory", dir.path().wstring(), REASON(EISDIR, ERROR_ACCESS_DENIED)},
        {"empty name", L"", REASON(ENOENT, ERROR_PATH_NOT_FOUND)},
    };
#ifndef _WIN32
    cases.push_back({"a file as a folder", file + L"/x", ENOTDIR});
    cases.push_back({"a name that no bytes stand for", dir.name("lone") + L"\xD800", EILSEQ});
    // The superuser reads every file, but not the kernel's write-only
    // settings.
    if (::geteuid() != 0) {
        const std::wstring locked = dir.write("locked.txt", "1\n");
        std::filesystem::permissions(dir.path() / "locked.txt", std::filesystem::perms::none);
        cases.push_back({"unreadable", locked, EACCES});
    } else if (std::filesystem::exists("/proc/sys/vm/drop_caches")) {
        cases.push_back({"unreadable", L"/proc/sys/vm/drop_caches", EACCES});
    }
#endif
    for (const bool traced : {false, true}) {
        currentDirectory here(dir.path());
        traceEnabled = traced;
        for (const reasonCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (traced ? ", traced" : ""));
            int32_t handle = 42;
            setSystemReason(0);
            EXPECT_EQ(openFileHandle(c.fileName.c_str(), &handle), 0);
            EXPECT_EQ(systemReason(), c.reason);
            EXPECT_EQ(lastMessage(), L"File \"" + c.fileName + L"\" could not be opened");
        }
        SCOPED_TRACE(traced ? "null handle, traced" : "null handle");
        setSystemReason(0);
        EXPECT_EQ(openFileHandle(file.c_str(), nullptr), 0);
        EXPECT_EQ(systemReason(), REASON(EINVAL, ERROR_INVALID_PARAMETER));
        traceEnabled = false;
    }
}

TEST(HandleTable, SameFileOpenedTwiceReadsIndependently)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "first\nsecond\n");
    const int32_t one = openOrFail(file);
    const int32_t two = openOrFail(file);
    ASSERT_NE(one, two);
    wchar_t line[32];
    ASSERT_EQ(getLine(one, line, 32), 1);
    EXPECT_STREQ(line, L"first\n");
    ASSERT_EQ(getLine(one, line, 32), 1);
    EXPECT_STREQ(line, L"second\n");
    ASSERT_EQ(getLine(two, line, 32), 1);
    EXPECT_STREQ(line, L"first\n");
    // Closing one leaves the other's position as it was.
    ASSERT_EQ(closeFileHandle(one), 1);
    ASSERT_EQ(getLine(two, line, 32), 1);
    EXPECT_STREQ(line, L"second\n");
}

// The free-slot bitmap across many of its words and past its first summary
// word (4096 slots), on a table of its own whose records are stand-ins that
// are never touched: the lowest free slot always comes back first, however
// scattered the free slots lie.
TEST(HandleTable, LowestFreeSlotComesFirstAcrossTheWholeBitmap)
{
    constexpr int32_t slots = 9000;
    std::vector<std::uint64_t> standIns(slots);
    const auto record = [&](int32_t handle) {
        return reinterpret_cast<fileInfo*>(&standIns[static_cast<std::size_t>(handle)]);
    };
    handleTable table;
    for (int32_t handle = 0; handle < slots; ++handle) {
        ASSERT_EQ(table.place(record(handle)), handle);
    }
    // Free slots in the first word, across word and summary-word edges, and
    // a whole word.
    std::set<int32_t> freed = {0, 63, 64, 4095, 4096, 4097, 8191, 8999};
    for (int32_t handle = 1000; handle < 1064; ++handle) {
        freed.insert(handle);
    }
    for (int32_t handle = 5000; handle < 9000; handle += 97) {
        freed.insert(handle);
    }
    for (auto at = freed.rbegin(); at != freed.rend(); ++at) {
        bool inRange = false;
        ASSERT_EQ(table.take(*at, inRange), record(*at));
        EXPECT_TRUE(inRange);
    }
    bool inRange = false;
    EXPECT_EQ(table.take(4096, inRange), nullptr) << "already empty";
    EXPECT_TRUE(inRange);
    EXPECT_EQ(table.take(slots, inRange), nullptr);
    EXPECT_FALSE(inRange);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(slots));
    for (int32_t handle : freed) {
        ASSERT_EQ(table.place(record(handle)), handle);
        EXPECT_EQ(table[static_cast<std::size_t>(handle)], record(handle));
    }
    EXPECT_EQ(table.place(record(0)), slots) << "no slot free: the table grows by one";
    EXPECT_EQ(table.size(), static_cast<std::size_t>(slots) + 1);
    table.clear(); // the stand-ins are no records to destroy
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(0), nullptr);
}

#ifdef _WIN32
// Wine's server keeps a descriptor of the system's for each open file, for
// every Wine process at once: a test that took them all would fail the
// tests running beside it.
bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// A small file takes a block of about its own size on every platform, so a
// process holds many of them open at once: the 32-bit DLL once failed its
// 16,123rd open, with a full block committed for every two-byte file. Where
// the system gives the process fewer files (the descriptor limit on Linux,
// and under Wine, whose descriptors all Wine processes share, a share of
// it), the test opens what it may and checks that fifty thousand handles
// would fit the memory of a 32-bit process many times over.
TEST(HandleTable, FiftyThousandSmallFilesStayOpenAtOnce)
{
    int32_t count = 50000;
#ifdef _WIN32
    if (underWine()) {
        count = 4000;
    }
#endif
#ifndef _WIN32
    // As many descriptors as the system lets the process have, a few kept
    // for reading the process's memory.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 50100 ? 50100 : limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    count = std::min(count, static_cast<int32_t>(limit.rlim_cur) - 100);
#endif
    scratchDir dir;
    const std::wstring file = dir.write("small.txt", "7\n");
    const std::int64_t memoryBefore = heldMemory();
    // Nothing of the test framework's between the opens and the closes: it
    // needs system resources of its own, which the opens may have used up.
    int32_t opened = 0;
    std::wstring failure;
    for (; opened < count; ++opened) {
        int32_t handle = -1;
        if (openFileHandle(file.c_str(), &handle) != 1 || handle != opened) {
            failure = lastMessage();
            break;
        }
    }
    // Each reads its own block.
    int32_t wrongReads = 0;
    for (int32_t handle = 0; handle < opened; handle += 97) {
        int32_t value = 0;
        wrongReads += getInt(handle, &value) != 1 || value != 7;
    }
    const std::int64_t memoryOpen = heldMemory();
    int32_t closed = 0;
    for (int32_t handle = 0; handle < opened; ++handle) {
        closed += closeFileHandle(handle);
    }
#ifndef _WIN32
    ::setrlimit(RLIMIT_NOFILE, &before);
#endif
    EXPECT_EQ(wrongReads, 0);
    EXPECT_EQ(closed, opened);
    if (!failure.empty()) {
        // Only the system may stop the opens, never the library's memory.
        EXPECT_EQ(failure, L"File \"" + file + L"\" could not be opened") << "open " << opened + 1;
        EXPECT_GE(opened, 10000) << failure;
    }
    ASSERT_GE(memoryBefore, 0);
    // A handle of a small file holds its record and stream, well under a
    // page: fifty thousand of them under 200 MB with the heap's own.
    // (In the small-block build every file is larger than the block, whose
    // pages take a page for each handle.)
    const std::int64_t perHandle = (memoryOpen - memoryBefore) / (opened > 0 ? opened : 1);
    const std::int64_t bound = inputStream::blockSize < 4096 ? 2 * 4096 : 4096;
    EXPECT_LT(perHandle, bound) << opened << " handles held " << memoryOpen - memoryBefore << " bytes";
    std::printf("%d handles of a small file held %lld bytes each\n", opened, static_cast<long long>(perHandle));
}

} // namespace
} // namespace tokenfile::testing
