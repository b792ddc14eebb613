// The memory mode: the heap and resident memory per open handle, what closing gives back, and the peak
// memory of one whole read.

#include "memory_run.h"

#include "bench_platform.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

// What the process keeps after many handles have each read a block and all
// have closed: freed memory that stays resident shows here, leaked or not.
void reportLeftAfterClose(const library& api, const std::filesystem::path& file)
{
    constexpr int handles = 1000;
    const long before = residentKilobytes();
    std::vector<int32_t> open;
    open.reserve(handles);
    for (int i = 0; i < handles; ++i) {
        open.push_back(openHandle(api, file));
        int32_t value = 0;
        api.integer(open.back(), &value);
    }
    const long whileOpen = residentKilobytes();
    for (int32_t handle : open) {
        api.close(handle);
    }
    std::printf("%d handles, each having read a value: resident %ld KiB before, %ld KiB while open, %ld KiB after "
                "all closed\n",
                handles, before, whileOpen, residentKilobytes());
}

} // namespace

int memoryRun(const library& api, const fileSet& files)
{
    // Heap per handle: many handles open at once on the same file, each
    // having read a value so its buffer is in use.
    constexpr int handles = 64;
    std::vector<int32_t> open;
    const long residentBefore = residentKilobytes();
    const std::size_t before = heapInUse();
    for (int i = 0; i < handles; ++i) {
        open.push_back(openHandle(api, files.integers));
        int32_t value = 0;
        api.integer(open.back(), &value);
    }
    const std::size_t after = heapInUse();
    const long residentAfter = residentKilobytes();
    for (int32_t handle : open) {
        api.close(handle);
    }
    std::printf("heap per open handle: %.0f bytes (%.2f KiB)\n", static_cast<double>(after - before) / handles,
                static_cast<double>(after - before) / handles / 1024.0);
    // The heap misses a large file's block, which comes from the system's
    // pages; the resident memory counts both.
    std::printf("resident memory per open handle: %.1f KiB\n",
                static_cast<double>(residentAfter - residentBefore) / handles);
    reportLeftAfterClose(api, files.integers);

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
