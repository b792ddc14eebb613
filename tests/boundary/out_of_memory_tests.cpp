// Running out of memory while opening: whichever allocation fails, the open
// fails cleanly (message, handle untouched, table unchanged, no file left
// open) or succeeds; nothing escapes to the host. The record includes its
// stream, so a stream that cannot be allocated fails the open as a record
// that cannot be created.
//
// This executable replaces the global operator new, plain and aligned, so
// that one chosen allocation fails.

#include "boundary/file_table.h"
#include "stream/input_stream.h"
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

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// While positive, counts allocations down; the one that brings it to zero
// fails, and its size is kept.
long allocationsBeforeFailure = 0;
std::size_t failedSize = 0;

bool failThisOne(std::size_t size)
{
    if (allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) {
        failedSize = size;
        return true;
    }
    return false;
}

} // namespace

void* operator new(std::size_t size)
{
    if (failThisOne(size)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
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
    return reinterpret_cast<void*>(aligned);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    if (memory != nullptr) {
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

} // namespace
} // namespace tokenfile::testing
