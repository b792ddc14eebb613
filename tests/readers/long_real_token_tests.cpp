// getDouble on tokens far longer than any buffer: the value is what strtod
// in the "C" locale gives for the whole token, the character after it is
// consumed, and the reader's memory does not grow with the token. The files
// are generated here, a piece at a time.

#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>

namespace tokenfile::testing {
namespace {

constexpr std::size_t hundredMillion = 100'000'000;

// A file of `head`, then `count` copies of `filler`, then `tail`, written in
// pieces so that the test itself holds little of it.
std::wstring writeLongFile(const scratchDir& dir, const std::string& head, char filler, std::size_t count,
                           const std::string& tail)
{
    const std::wstring name = dir.write("long.txt", head);
    std::ofstream file(dir.path() / "long.txt", std::ios::binary | std::ios::app);
    const std::string piece(1 << 20, filler);
    for (std::size_t left = count; left != 0;) {
        const std::size_t size = left < piece.size() ? left : piece.size();
        file.write(piece.data(), static_cast<std::streamsize>(size));
        left -= size;
    }
    file << tail;
    file.close();
    EXPECT_TRUE(file) << "could not write the long token";
    return name;
}

struct longCase {
    const char* what;
    std::string head;
    char filler;
    std::string tail;
    double expected;
};

void PrintTo(const longCase& c, std::ostream* out)
{
    *out << c.what;
}

// Halfway between 1 and the next double up.
const std::string halfwayAboveOne = "1.00000000000000011102230246251565404236316680908203125";
const double aboveOne = std::nextafter(1.0, 2.0);

// The expected values follow from the exact value of each token: 1/3 lies
// nowhere near a midpoint, and the other tokens are exact powers of ten or
// exact midpoints with or without a later non-zero digit.
const longCase longCases[] = {
    {"a hundred million digits of a third", "0.", '3', "", 1.0 / 3.0},
    {"a tie broken by a digit a hundred million places later", halfwayAboveOne, '0', "1", aboveOne},
    {"a tie kept by a hundred million zeros", halfwayAboveOne, '0', "", 1.0},
    {"a hundred million zeros after the point times a huge exponent", "0.", '0', "1e100000005", 10000.0},
    {"a hundred million zeros after the point times a smaller exponent", "0.", '0', "1e99999999", 0.01},
    {"a hundred million zeros after the point and no exponent", "0.", '0', "1", 0.0},
    {"an exponent beyond 64 bits", "0.", '0', "1e99999999999999999999999999", std::numeric_limits<double>::infinity()},
    {"a hundred million leading zeros", "", '0', "25", 25.0},
    {"a hundred million integer digits", "", '9', "", std::numeric_limits<double>::infinity()},
};

class LongRealTokens : public ::testing::TestWithParam<longCase> {};

TEST_P(LongRealTokens, ReadAsTheWholeTokenAndConsumeTheCharacterAfterIt)
{
    const longCase& c = GetParam();
    scratchDir dir;
    const int32_t handle = openOrFail(writeLongFile(dir, "1 " + c.head, c.filler, hundredMillion, c.tail + ",7"));
    double value = -1.0;
    ASSERT_EQ(getDouble(handle, &value), 1);
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.expected))
        << "read " << value << ", expected " << c.expected;
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(value, 7.0) << "the comma after the token must be consumed, and nothing more";
    EXPECT_EQ(closeFileHandle(handle), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongRealTokens, ::testing::ValuesIn(longCases), nameFromWhat());

#ifdef __linux__
// The process's peak resident memory in kB since the last reset, or -1.
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Linux lets a process reset its own peak to its current size.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}
#endif

TEST(LongRealTokenMemory, StaysSmallWhileReadingAHundredMillionDigits)
{
#ifndef __linux__
    GTEST_SKIP() << "the peak memory is measured through Linux's /proc";
#else
    scratchDir dir;
    const int32_t handle = openOrFail(writeLongFile(dir, "0.", '1', hundredMillion, " 5"));
    if (!resetPeak() || peakKilobytes() < 0) {
        GTEST_SKIP() << "this system cannot reset or report the peak memory";
    }
    const long before = peakKilobytes();
    double value = -1.0;
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(value, 1.0 / 9.0);
    // Keeping the token would take 100 MB; the reader's state and the pages
    // it touches are a few kB.
    EXPECT_LT(peakKilobytes() - before, 4096) << "peak memory grew by this many kB";
    EXPECT_EQ(closeFileHandle(handle), 1);
#endif
}

} // namespace
} // namespace tokenfile::testing
