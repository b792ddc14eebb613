// Running out of memory while opening: whichever allocation fails, the open
// fails cleanly (message, handle untouched, table unchanged, no file left
// open) or succeeds; nothing escapes to the host. The record includes its
// stream, so a stream that cannot be allocated fails the open as a record
// that cannot be created.
//
// This executable replaces the global operator new, plain and aligned, and
// the stream's reservation of pages through the core library's seam
// (platform::systemCall), so that one chosen allocation fails; both count
// the blocks still held, so that a leak shows.

#include "boundary/file_table.h"
#include "platform/file_access.h"
#include "stream/input_stream.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/open_files.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// While positive, counts allocations down; the one that brings it to zero
// fails, and its size is kept.
long allocationsBeforeFailure = 0;
std::size_t failedSize = 0;
// Blocks of operator new and reservations of pages given and not yet back.
long heldAllocations = 0;
long heldPages = 0;
// The library's own calls only: the test's own allocations between them
// neither count down nor count as held.
bool inLibrary = true;

bool failThisOne(std::size_t size)
{
    if (inLibrary && allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) {
        failedSize = size;
        return true;
    }
    return false;
}

const tokenfile::platform::systemCalls systemOwn = tokenfile::platform::systemCall;

unsigned char* countedPages(std::size_t size) noexcept
{
    if (failThisOne(size)) {
        return nullptr;
    }
    unsigned char* pages = systemOwn.reservePages(size);
    heldPages += pages != nullptr;
    return pages;
}

void countedRelease(unsigned char* pages, std::size_t size) noexcept
{
    heldPages -= pages != nullptr;
    systemOwn.releasePages(pages, size);
}

// The seam, set before any test runs.
const bool pagesCounted = [] {
    tokenfile::platform::systemCall.reservePages = &countedPages;
    tokenfile::platform::systemCall.releasePages = &countedRelease;
    return true;
}();

} // namespace

void* operator new(std::size_t size)
{
    if (failThisOne(size)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        heldAllocations += inLibrary;
        return memory;
    }
    throw std::bad_alloc();
}

// Out of line: inlined where the compiler sees a new, it takes the free for
// a mismatch (-Wmismatched-new-delete).
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    heldAllocations -= inLibrary && memory != nullptr;
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    heldAllocations -= inLibrary && memory != nullptr;
    std::free(memory);
}

// Over-aligned types: malloc aligns only for the fundamental types, so the
// block is allocated larger, and the pointer malloc gave is kept just below
// the aligned one for delete.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (failThisOne(size)) {
        throw std::bad_alloc();
    }
    const auto align = static_cast<std::size_t>(alignment);
    void* raw = std::malloc(size + align + sizeof(void*));
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    heldAllocations += inLibrary;
    return reinterpret_cast<void*>(aligned);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    if (memory != nullptr) {
        heldAllocations -= inLibrary;
        std::free(static_cast<void**>(memory)[-1]);
    }
}

void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept
{
    operator delete(memory, alignment);
}

namespace tokenfile::testing {
namespace {

// Fails each allocation of `open` in turn until it succeeds: before the
// stream's, the open fails with `beforeStream`, from it on as a record that
// cannot be created.
void checkEveryFailedAllocation(const std::function<int32_t(int32_t*)>& open, const std::wstring& beforeStream)
{
    const std::wstring cannotCreateRecord = L"fileInfo object could not be created";
    bool streamAllocated = false;
    for (long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        ASSERT_LT(failing, 1000) << "the open never succeeded";
        const long descriptors = openDescriptors();
        const std::size_t slots = fileTable.size();
        int32_t handle = 42;
        allocationsBeforeFailure = failing;
        failedSize = 0;
        const int32_t result = open(&handle);
        const bool allocationFailed = allocationsBeforeFailure == 0;
        allocationsBeforeFailure = 0;
        if (!allocationFailed) {
            // Fewer allocations than `failing`: every one has been tried.
            EXPECT_EQ(result, 1);
            break;
        }
        streamAllocated = streamAllocated || failedSize >= sizeof(inputStream);
        if (result == 1) {
            // The failed allocation was not needed (or was retried).
            ASSERT_EQ(closeFileHandle(handle), 1);
            continue;
        }
        EXPECT_EQ(lastMessage(), streamAllocated ? cannotCreateRecord : beforeStream);
#ifdef _WIN32
        EXPECT_EQ(systemReason(), static_cast<long>(ERROR_NOT_ENOUGH_MEMORY));
#else
        EXPECT_EQ(systemReason(), ENOMEM);
#endif
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(fileTable.size(), slots);
        EXPECT_EQ(openDescriptors(), descriptors) << "the file was left open";
    }
    EXPECT_TRUE(streamAllocated) << "no allocation of the stream's size was seen";
}

TEST(OutOfMemory, EveryFailedAllocationDuringOpenFailsTheOpenCleanly)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "line\n");
    // Allocations before the stream's are the platform's, for the name; the
    // file is not open yet. From the stream's on (its record, with a small
    // file's block after it), the file is open and the record is what fails.
    checkEveryFailedAllocation([&](int32_t* handle) { return openFileHandle(file.c_str(), handle); },
                               L"File \"" + file + L"\" could not be opened");
}

// The UTF-8 open's own allocations, the wide text of the name and the
// encoding, fail it as a record that cannot be made.
TEST(OutOfMemory, EveryFailedAllocationDuringAUtf8OpenFailsTheOpenCleanly)
{
    scratchDir dir;
    dir.write("\xC3\xA4.txt", "line\n");
    const std::u8string folder = dir.path().u8string();
    const std::string name = std::string(folder.begin(), folder.end())
        + static_cast<char>(std::filesystem::path::preferred_separator) + "\xC3\xA4.txt";
    checkEveryFailedAllocation([&](int32_t* handle) { return openFileHandleUtf8(name.c_str(), "utf-8", handle); },
                               L"fileInfo object could not be created");
}

// A call and what it gave, as text: its result, its value or line, and the
// message of a failure.
enum class reader { integer, real, line };

// Runs `call` as the library's, whose allocations count.
template <class Call>
auto library(Call call)
{
    inLibrary = true;
    const auto result = call();
    inLibrary = false;
    return result;
}

std::wstring outcome(int32_t handle, reader r)
{
    int32_t result = 0;
    std::wstring text;
    if (r == reader::integer) {
        int32_t value = -1;
        result = library([&] { return getInt(handle, &value); });
        text = L"int " + std::to_wstring(value);
    } else if (r == reader::real) {
        double value = -1;
        result = library([&] { return getDouble(handle, &value); });
        text = L"real " + std::to_wstring(value);
    } else {
        wchar_t line[40];
        result = library([&] { return getLine(handle, line, 40); });
        text = L"line " + (result != 0 ? std::wstring(line) : std::wstring());
    }
    // A failed getLine records no message.
    return result != 0 ? text : text + L" failed: " + (r == reader::line ? std::wstring() : lastMessage());
}

struct allocationCase {
    const char* what;
    std::string bytes;
    const wchar_t* encoding; // nullptr: openFileHandle
    reader calls;
    std::size_t count;  // calls made
    bool readsAllocate; // the reads themselves (UTF-16's buffer), not only the open
};

void PrintTo(const allocationCase& c, std::ostream* out)
{
    *out << c.what;
}

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class FailedAllocation : public ::testing::TestWithParam<allocationCase> {};

// Whichever allocation of an open, its reads and its close fails, nothing
// crashes or leaks: the open fails with its message, or a read fails as a
// read error and every read after it too (the stream's indicator), or the
// allocation was not needed; the close succeeds, and the library reads the
// next file as usual.
TEST_P(FailedAllocation, OfAnOpenItsReadsOrItsCloseFailsThatCallCleanly)
{
    const allocationCase& c = GetParam();
    scratchDir dir;
    const std::wstring file = dir.write("file.txt", c.bytes);
    const std::wstring cannotOpen = L"File \"" + file + L"\" could not be opened";
    const std::wstring cannotCreateRecord = L"fileInfo object could not be created";
    const auto open = [&](int32_t& handle) {
        return library([&] {
            return c.encoding ? openFileHandleWithEncoding(file.c_str(), c.encoding, &handle)
                              : openFileHandle(file.c_str(), &handle);
        });
    };
    const auto close = [&](int32_t handle) { return library([&] { return closeFileHandle(handle); }); };
    inLibrary = false;
    const auto readAll = [&](int32_t handle) {
        std::vector<std::wstring> seen;
        for (std::size_t i = 0; i < c.count; ++i) {
            seen.push_back(outcome(handle, c.calls));
        }
        return seen;
    };
    // The reference, which also grows the table and leaves the spare block.
    int32_t handle = -1;
    ASSERT_EQ(open(handle), 1);
    const std::vector<std::wstring> expected = readAll(handle);
    ASSERT_EQ(close(handle), 1);
    // A read that fails gives what the first read at the end of the file
    // gives, and every read after it the read error.
    const std::wstring readError = c.calls == reader::line ? L"line  failed: " : L" failed: error reading file";
    const std::wstring atTheEnd = c.calls == reader::integer ? L"int 0 failed: Digit expected\n"
        : c.calls == reader::real                            ? L"real 0.000000 failed: Digit or '.' expected\n"
                                                             : L"line  failed: ";
    bool readFailed = false;
    for (long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        ASSERT_LT(failing, 1000) << "the calls never ran through";
        const long allocations = heldAllocations;
        const long pages = heldPages;
        // Another handle on the file holds the block that a close keeps for
        // the next open, so that the open takes its block from the system.
        int32_t holder = -1;
        ASSERT_EQ(openFileHandle(file.c_str(), &holder), 1);
        handle = 42;
        allocationsBeforeFailure = failing;
        const int32_t opened = open(handle);
        std::vector<std::wstring> got;
        if (opened == 1) {
            got = readAll(handle);
        }
        const bool allocationFailed = allocationsBeforeFailure == 0;
        allocationsBeforeFailure = 0;
        if (opened == 1) {
            EXPECT_EQ(close(handle), 1);
        } else {
            EXPECT_EQ(handle, 42);
            const std::wstring message = lastMessage();
            EXPECT_TRUE(message == cannotOpen || message == cannotCreateRecord) << ::testing::PrintToString(message);
        }
        // Counted as the library's: a close keeps its record and stream for
        // the next open, so what the calls above allocated may stay kept
        // while the holder's (the ones kept before) go back here.
        EXPECT_EQ(close(holder), 1);
        EXPECT_EQ(heldAllocations, allocations) << "a block of operator new leaked";
        EXPECT_EQ(heldPages, pages) << "a reservation of pages leaked";
        if (opened == 1 && got != expected) {
            // The reads agree up to the one that failed, and every read from
            // there on fails as a read error.
            std::size_t agree = 0;
            while (agree < got.size() && got[agree] == expected[agree]) {
                ++agree;
            }
            for (std::size_t i = agree; i < got.size(); ++i) {
                const bool failed = got[i].find(readError) != std::wstring::npos || (i == agree && got[i] == atTheEnd);
                EXPECT_TRUE(failed) << "call " << i << ": " << ::testing::PrintToString(got[i]);
            }
            readFailed = true;
        }
        if (!allocationFailed) {
            break; // every allocation of the calls has been tried
        }
    }
    // The library reads on: the same file again, as at first.
    ASSERT_EQ(open(handle), 1);
    const std::vector<std::wstring> again = readAll(handle);
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i], expected[i]) << "call " << i;
    }
    EXPECT_EQ(close(handle), 1);
    inLibrary = true;
    EXPECT_EQ(readFailed, c.readsAllocate) << "an allocation of a read made a read fail";
}

std::string longToken()
{
    return std::string(inputStream::blockSize * 3 / 2, '7') + " 12\n";
}

const allocationCase allocationCases[] = {
    {"short tokens", "1 2 3 4\n", nullptr, reader::integer, 5, false},
    {"short reals", "1.5 2e3 .25\n", nullptr, reader::real, 4, false},
    {"a token longer than the block", longToken(), nullptr, reader::integer, 3, false},
    {"a real longer than the block", longToken(), nullptr, reader::real, 3, false},
    {"a line longer than the block", std::string(inputStream::blockSize * 3 / 2, 'l') + "\nend\n", nullptr,
     reader::line, inputStream::blockSize * 3 / 2 / 39 + 4, false},
    {"UTF-16 tokens", utf16le("5 6 7\n"), L"utf-16le", reader::integer, 4, true},
    {"UTF-16 lines", utf16le(std::string(inputStream::blockSize, 'u') + "\nend\n"), L"utf-16le", reader::line,
     inputStream::blockSize / 39 + 4, true},
};
INSTANTIATE_TEST_SUITE_P(OutOfMemory, FailedAllocation, ::testing::ValuesIn(allocationCases), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
