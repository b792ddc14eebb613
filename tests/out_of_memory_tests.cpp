// Running out of memory while opening: whichever allocation fails, the open
// fails cleanly (message, handle untouched, table unchanged, no file left
// open) or succeeds; nothing escapes to the host.
//
// This executable replaces the global operator new so that one chosen
// allocation fails.

#include "boundary/file_table.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace {

// While positive, counts allocations down; the one that brings it to zero
// fails.
long allocationsBeforeFailure = 0;

} // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) {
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

namespace tokenfile::testing {
namespace {

TEST(OutOfMemory, EveryFailedAllocationDuringOpenFailsTheOpenCleanly)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "line\n");
    const std::wstring cannotOpen = L"File \"" + file + L"\" could not be opened";
    bool recordFailureSeen = false;
    for (long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        ASSERT_LT(failing, 1000) << "the open never succeeded";
        const long descriptors = openDescriptors();
        const std::size_t slots = fileTable.size();
        int32_t handle = 42;
        allocationsBeforeFailure = failing;
        const int32_t result = openFileHandle(file.c_str(), &handle);
        const bool allocationFailed = allocationsBeforeFailure == 0;
        allocationsBeforeFailure = 0;
        if (!allocationFailed) {
            // Fewer allocations than `failing`: every one has been tried.
            EXPECT_EQ(result, 1);
            break;
        }
        if (result == 1) {
            // The failed allocation was not needed (or was retried).
            ASSERT_EQ(closeFileHandle(handle), 1);
            continue;
        }
        const std::wstring message = lastMessage();
        EXPECT_TRUE(message == cannotOpen || message == L"fileInfo object could not be created")
            << ::testing::PrintToString(message);
        recordFailureSeen = recordFailureSeen || message == L"fileInfo object could not be created";
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(fileTable.size(), slots);
        EXPECT_EQ(openDescriptors(), descriptors) << "the file was left open";
    }
    EXPECT_TRUE(recordFailureSeen);
}

} // namespace
} // namespace tokenfile::testing
