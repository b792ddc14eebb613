// The stream's full blocks go back to the system at close: after many large
// files have been open at once, read and closed, the process holds about
// what it held before (one block is kept for the next open). A file smaller
// than a full block takes a block of about its size.

#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/open_files.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

TEST(BlockMemory, FullBlocksGoBackToTheSystemAtClose)
{
    constexpr int32_t count = 300;
    scratchDir dir;
    // Larger than a block, so each handle takes a full one, and the first
    // read fills it.
    std::string text;
    while (text.size() < 2 * inputStream::blockSize) {
        text += "1234567 ";
    }
    const std::wstring file = dir.write("large.txt", text);
    const auto openAllAndClose = [&] {
        std::vector<int32_t> handles;
        for (int32_t i = 0; i < count; ++i) {
            handles.push_back(openOrFail(file));
            int32_t value = 0;
            EXPECT_EQ(getInt(handles.back(), &value), 1);
        }
        for (int32_t handle : handles) {
            EXPECT_EQ(closeFileHandle(handle), 1);
        }
    };
    // Once for the table, the heap and the kept block to reach their size.
    openAllAndClose();
    const std::int64_t before = heldMemory();
    ASSERT_GE(before, 0) << "the process's memory cannot be read";
    openAllAndClose();
    const std::int64_t after = heldMemory();
    // The blocks themselves come to count * 64 KiB, some 19 MB.
    EXPECT_LT(after - before, std::int64_t{count} * static_cast<std::int64_t>(inputStream::blockSize) / 8)
        << "held " << before << " bytes before, " << after << " after";
}

// A file larger than the first block but smaller than a full one takes a
// block of about its own size once it fills the first: many such handles,
// each read to its end and left open, reserve far less than a full block
// each.
TEST(BlockMemory, AFileSmallerThanABlockTakesABlockOfAboutItsSize)
{
    if (inputStream::firstBlockSize == 0) {
        GTEST_SKIP() << "every stream of this build takes a full block";
    }
    constexpr int32_t count = 300;
    scratchDir dir;
    std::string text;
    while (text.size() < 3 * inputStream::firstBlockSize) {
        text += "1234567 ";
    }
    ASSERT_LT(text.size(), inputStream::blockSize / 8);
    const std::wstring file = dir.write("middle.txt", text);
    const auto readToTheEnd = [](int32_t handle) {
        int32_t value = 0;
        int32_t values = 0;
        while (getInt(handle, &value) == 1) {
            ++values;
        }
        return values;
    };
    // Once for the table and the heap to reach their size.
    const int32_t warming = openOrFail(file);
    EXPECT_EQ(readToTheEnd(warming), static_cast<int32_t>(text.size() / 8));
    EXPECT_EQ(closeFileHandle(warming), 1);
    const std::int64_t before = reservedMemory();
    ASSERT_GE(before, 0) << "the process's memory cannot be read";
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < count; ++i) {
        handles.push_back(openOrFail(file));
        EXPECT_EQ(readToTheEnd(handles.back()), static_cast<int32_t>(text.size() / 8));
    }
    const std::int64_t after = reservedMemory();
    for (int32_t handle : handles) {
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
    // A full block would take 64 KiB of each handle.
    EXPECT_LT((after - before) / count, static_cast<std::int64_t>(inputStream::blockSize / 4))
        << "held " << before << " bytes before, " << after << " after";
}

} // namespace
} // namespace tokenfile::testing
