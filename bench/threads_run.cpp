// --threads: the readers alone, then beside an opener-closer, round after
// round.

#include "threads_run.h"

#include "bench_platform.h"
#include "open_close.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <thread>

namespace bench {

namespace {

namespace fs = std::filesystem;

// What one reader thread read in one round, and how long it took.
struct readerTime {
    tally read;
    double seconds = 0;
};

// Each reading thread runs `read` once on its core; with `opener`, a third
// thread opens and closes `small` and fails calls on its core the whole
// time, started before the readers and stopped after them.
std::vector<readerTime> runReaders(const library& api, const std::function<tally()>& read,
                                   const std::vector<int>& cores, bool opener, const fs::path& small)
{
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> cycles{0};
    std::thread other;
    if (opener) {
        other = std::thread([&] {
            pinThisThread(cores[2]);
            std::uint64_t count = 0;
            for (; !stop.load(std::memory_order_relaxed); ++count) {
                const int32_t handle = openHandle(api, small);
                api.close(handle);
                // A failing call records its message. Not on the handle just
                // closed, which a reader may have been given since.
                int32_t value = 0;
                api.integer(-1, &value);
                cycles.store(count + 1, std::memory_order_relaxed);
            }
        });
        // The readers start once the opener runs.
        while (cycles.load(std::memory_order_relaxed) < 100) {
            std::this_thread::yield();
        }
    }
    std::vector<readerTime> times(2);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < 2; ++i) {
        readers.emplace_back([&, i] {
            pinThisThread(cores[i]);
            const auto start = std::chrono::steady_clock::now();
            times[i].read = read();
            times[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    stop = true;
    if (other.joinable()) {
        other.join();
    }
    return times;
}

// The best and the worst of a figure over the rounds.
struct spread {
    double best = 1e300;
    double worst = 0;
    void add(double value)
    {
        best = std::min(best, value);
        worst = std::max(worst, value);
    }
};

} // namespace

int threadsRun(const library& api, const fileSet& files, const std::vector<int>& cores, int rounds,
               std::size_t bufferSize)
{
    const fs::path small = makeSmallFile(files.integers.parent_path());
    struct race {
        const char* name;
        std::function<tally()> read;
    };
    const std::vector<race> races{
        {"getInt, ten-digit numbers", [&] { return oursIntegers(api, files.integers); }},
        {"getLine, lines of 0 to 80 characters",
         [&] {
             std::vector<wchar_t> buffer(bufferSize);
             return oursLines(api, files.shortLines, buffer);
         }},
    };
    std::printf("two readers on cores %d and %d, an opener-closer (open, close, a failing getInt) on core %d; "
                "%d rounds, alone and beside the opener in turn\n",
                cores[0], cores[1], cores[2], rounds);
    int status = 0;
    for (const race& r : races) {
        spread alone;
        spread beside;
        std::uint64_t items = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const bool opener : {false, true}) {
                for (const readerTime& t : runReaders(api, r.read, cores, opener, small)) {
                    if (items != 0 && !(t.read.items == items)) {
                        std::printf("  a reader read %" PRIu64 " items, another %" PRIu64 "\n", t.read.items, items);
                        status = 1;
                    }
                    items = t.read.items;
                    (opener ? beside : alone).add(1e9 * t.seconds / static_cast<double>(t.read.items));
                }
            }
        }
        std::printf("\n%s (%" PRIu64 " items a reader), ns an item, best (worst) of %d rounds and both readers:\n",
                    r.name, items, rounds);
        std::printf("  readers alone:               %7.2f (%.2f)\n", alone.best, alone.worst);
        std::printf("  readers beside the opener:   %7.2f (%.2f)\n", beside.best, beside.worst);
        std::printf("  beside / alone, best:        %7.3f\n", beside.best / alone.best);
        if (items == 0) {
            status = 1;
        }
    }
    return status;
}

} // namespace bench
