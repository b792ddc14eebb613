// The stream's full blocks go back to the system at close: after many large
// files have been open at once, read and closed, the process holds about
// what it held before (one block is kept for the next open).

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

} // namespace
} // namespace tokenfile::testing
