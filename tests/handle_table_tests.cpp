// Handles: numbering from 0, lowest-first reuse, the close messages and the
// independence of two handles on one file.

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tokenfile::testing
