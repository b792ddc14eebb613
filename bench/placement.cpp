// The placement sweep: getInt and getLine timed in fresh processes whose heap starts at each shift.

#include "placement.h"

#include "bench_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

int placementChild(const library& api, const fileSet& files, std::size_t shift, int rounds, std::size_t size)
{
    std::vector<wchar_t> buffer(size);
    // Taken and kept, as a host's own allocations would be.
    auto* taken = static_cast<volatile char*>(std::malloc(shift == 0 ? 1 : shift));
    taken[0] = 1;
    double integers = 1e300;
    double lines = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        oursIntegers(api, files.integers);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        integers = std::min(integers, took.count());
        start = std::chrono::steady_clock::now();
        oursLines(api, files.longLines, buffer);
        took = std::chrono::steady_clock::now() - start;
        lines = std::min(lines, took.count());
    }
    std::printf("%.6f %.6f\n", integers, lines);
    std::free(const_cast<char*>(taken));
    return 0;
}

// The machine is shared: a process that lands on a busy core is slow from
// start to end. Each shift therefore runs in `passes` fresh processes, the
// passes sweep every shift in turn, and the best counts; what placement
// costs is in every pass.
int placementSweep(const fileSet& files, const std::string& library, std::size_t step, int passes, int rounds,
                   std::size_t size)
{
    struct run {
        std::size_t shift;
        double integers = 1e300, lines = 1e300;
    };
    std::vector<run> runs;
    for (std::size_t shift = 0; shift <= 4096; shift += step) {
        runs.push_back({shift});
    }
    // The shell that popen() starts would be the running program to itself.
    const fs::path self = selfPath();
    for (int pass = 0; pass < passes; ++pass) {
        for (run& r : runs) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
            // a literal added to a temporary string.
            std::string command = "'";
            command += self.string();
            command += "' --placement-child " + std::to_string(r.shift);
            command += " --dir '";
            command += files.integers.parent_path().string();
            command += "' --library '" + library + "' --rounds " + std::to_string(rounds);
            command += " --buffer " + std::to_string(size);
            std::FILE* child = popen(command.c_str(), "r");
            double integers = 0;
            double lines = 0;
            const bool read = child != nullptr && std::fscanf(child, "%lf %lf", &integers, &lines) == 2;
            if (child == nullptr || pclose(child) != 0 || !read) {
                std::fprintf(stderr, "the run at shift %zu failed\n", r.shift);
                return 1;
            }
            r.integers = std::min(r.integers, integers);
            r.lines = std::min(r.lines, lines);
        }
        std::fprintf(stderr, "pass %d done\n", pass + 1);
    }
    std::printf("heap shifted by `shift` bytes before the first open; best of %d fresh processes of %d rounds\n"
                "(a shift's best is its time without the machine's noise, which slows whole processes; the slowest\n"
                "shift's best over the fastest shift's best is what placement costs)\n",
                passes, rounds);
    std::printf("  %6s %10s %10s   %6s %10s %10s   %6s %10s %10s\n", "shift", "getInt s", "getLine s", "shift",
                "getInt s", "getLine s", "shift", "getInt s", "getLine s");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("  %6zu %10.4f %10.4f%s", runs[i].shift, runs[i].integers, runs[i].lines,
                    i % 3 == 2 || i + 1 == runs.size() ? "\n" : " ");
    }
    auto spread = [&](const char* reader, const fs::path& file, double run::*time) {
        const auto [fastest, slowest] = std::minmax_element(
            runs.begin(), runs.end(), [&](const run& a, const run& b) { return a.*time < b.*time; });
        const double ratio = (*slowest).*time / (*fastest).*time;
        std::printf("%s over %s: slowest shift's best %.4f s (shift %zu) / fastest shift's best %.4f s (shift %zu) = "
                    "%.3f%s\n",
                    reader, shown(file.filename()).c_str(), (*slowest).*time, slowest->shift, (*fastest).*time,
                    fastest->shift, ratio, ratio <= 1.1 ? "" : "  ABOVE 1.1");
        return ratio <= 1.1;
    };
    const bool even = spread("getInt", files.integers, &run::integers);
    return spread("getLine", files.longLines, &run::lines) && even ? 0 : 1;
}

} // namespace bench
