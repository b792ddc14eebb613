// The memory mode: the heap per open handle and the peak memory of one whole read.

#include "memory_run.h"

#include "bench_platform.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace bench {

int memoryRun(const library& api, const fileSet& files)
{
    // Heap per handle: many handles open at once on the same file, each
    // having read a value so its buffer is in use.
    constexpr int handles = 64;
    std::vector<int32_t> open;
    const std::size_t before = heapInUse();
    for (int i = 0; i < handles; ++i) {
        open.push_back(openHandle(api, files.integers));
        int32_t value = 0;
        api.integer(open.back(), &value);
    }
    const std::size_t after = heapInUse();
    for (int32_t handle : open) {
        api.close(handle);
    }
    std::printf("heap per open handle: %.0f bytes (%.2f KiB)\n", static_cast<double>(after - before) / handles,
                static_cast<double>(after - before) / handles / 1024.0);

    const long startPeak = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const tally t = oursIntegers(api, files.integers);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("read %" PRIu64 " integers of %.0f MB in %.2f s; peak resident memory %ld KiB before, %ld KiB "
                "after\n",
                t.items, static_cast<double>(std::filesystem::file_size(files.integers)) / 1e6, took.count(), startPeak,
                peakKilobytes());
    return 0;
}

} // namespace bench
