// Whole-file read throughput of the library, loaded at run time as a host
// loads it, against the C and C++ libraries' own wide readers on the same
// generated files: every contender reads every file once per round, rounds
// interleave, and the best round counts.
//
//   tokenfile_bench [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH]
//                   [--library PATH] [--only READER[,READER...]] [--keep]
//                   [--memory | --placement [--step BYTES] [--passes N]
//                    | --threads [--cores A,B,C]]
//
// --size is the size of each generated file (100 MB unless given). Each
// reader also races its limits (see reader_limits.h) and is reported as a
// share of its interface limit (the streaming limit plus an empty exported
// call per token, timed in the same run) and of its in-memory limit. --memory reads only the integers file, through the library only, and
// reports the process's peak memory and the heap taken by one open handle,
// so that runs of two sizes show whether memory grows with the file.
// --placement runs getInt and getLine in a fresh process for each shift of
// the heap from 0 to 4096 bytes (in steps of --step, 16 unless given) and
// reports how much the slowest shift loses against the fastest; each shift
// runs in --passes fresh processes (5 unless given), --rounds reads each.
// --threads reads with two threads on cores A and B (2,3,4 unless given:
// --cores), alone and beside a third on core C that opens, closes and fails
// calls the whole time, round after round: a cache line that a reading call
// shares with what those calls write slows the readers beside it.

#include "bench_files.h"
#include "bench_platform.h"
#include "contenders.h"
#include "memory_run.h"
#include "placement.h"
#include "races.h"
#include "threads_run.h"

#include "platform/cpu_features.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct options {
    std::uint64_t megabytes = 100;
    int rounds = 5;
    std::size_t buffer = 4096;
    fs::path dir;
    std::string library = TOKENFILE_LIBRARY_PATH;
    bool keep = false;
    bool memory = false;
    bool placement = false;
    bool threads = false;
    std::vector<int> cores{2, 3, 4};
    std::size_t step = 16;
    int passes = 5;
    long child = -1;  // the heap shift of a placement run's child
    std::string only; // run just the race whose name starts with this
};

bool parse(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            o.megabytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--buffer" && hasValue) {
            o.buffer = std::max<std::size_t>(2, std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--dir" && hasValue) {
            o.dir = argv[++i];
        } else if (arg == "--library" && hasValue) {
            o.library = argv[++i];
        } else if (arg == "--only" && hasValue) {
            o.only = argv[++i];
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg == "--memory") {
            o.memory = true;
        } else if (arg == "--placement") {
            o.placement = true;
        } else if (arg == "--threads") {
            o.threads = true;
        } else if (arg == "--cores" && hasValue) {
            o.cores.clear();
            for (const char* p = argv[++i]; *p != '\0';) {
                char* end = nullptr;
                o.cores.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p != '\0') {
                    break;
                }
            }
        } else if (arg == "--step" && hasValue) {
            o.step = std::max<std::size_t>(1, std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--passes" && hasValue) {
            o.passes = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--placement-child" && hasValue) {
            o.child = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH] [--library PATH] "
                         "[--only READER[,READER...]] [--keep] [--memory | --placement [--step BYTES] [--passes N] "
                         "| --threads [--cores A,B,C]]\n",
                         argv[0]);
            return false;
        }
    }
    return o.megabytes != 0 && o.cores.size() == 3;
}

} // namespace

int main(int argc, char** argv)
{
    options o;
    if (!parse(argc, argv, o)) {
        return 2;
    }
    using tokenfile::platform::cpuLevel;
    const cpuLevel level = tokenfile::platform::bestLevel();
    const std::string cLibrary = bench::keepCLibraryToLevel(level >= cpuLevel::avx2, level >= cpuLevel::avx512, argv);
    if (const char* path = std::getenv("TOKENFILE_LIBRARY"); path != nullptr && o.library == TOKENFILE_LIBRARY_PATH) {
        o.library = path;
    }
    bench::library api;
    if (!bench::load(o.library, api)) {
        return 1;
    }
#if defined(_WIN32)
    if (o.placement) {
        // The sweep starts its copies through a POSIX shell.
        std::fprintf(stderr, "--placement runs on POSIX hosts only\n");
        return 2;
    }
#endif
    if (o.child >= 0) {
        const bench::fileSet files = {o.dir / "integers.txt", {}, {}, {}, o.dir / "long_lines.txt", {}};
        return bench::placementChild(api, files, static_cast<std::size_t>(o.child), o.rounds, o.buffer);
    }
    const bool ownDir = o.dir.empty();
    if (ownDir) {
        o.dir = fs::temp_directory_path() / ("tokenfile-bench-" + std::to_string(bench::processId()));
    }
    fs::create_directories(o.dir);

    std::printf("generating %" PRIu64 " MB per file in %s\n", o.megabytes, bench::shown(o.dir).c_str());
    const bench::fileChoice choice = o.memory ? bench::fileChoice::integers
        : o.placement                         ? bench::fileChoice::placement
                                              : bench::fileChoice::all;
    const bench::fileSet files = bench::makeFiles(o.dir, o.megabytes * 1000000, choice);
    int status = 0;
    if (o.memory) {
        status = bench::memoryRun(api, files);
    } else if (o.placement) {
        status = bench::placementSweep(files, o.library, o.step, o.passes, o.rounds, o.buffer);
    } else if (o.threads) {
        status = bench::threadsRun(api, files, o.cores, o.rounds, o.buffer);
    } else {
        bench::emptyCall floorCall = nullptr;
        if (!bench::loadFloor(TOKENFILE_FLOOR_LIBRARY_PATH, floorCall)) {
            status = 1;
        } else {
            std::printf("the C library's string functions: %s\n", cLibrary.c_str());
            status = bench::raceRun(api, floorCall, files, o.rounds, o.buffer, o.only);
        }
    }
    if (ownDir && !o.keep) {
        fs::remove_all(o.dir);
    }
    return status;
}
