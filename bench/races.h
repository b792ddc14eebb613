#pragma once
// The default mode: every contender reads every file once per round, rounds
// interleave, and the best round counts; then the library's results are
// checked against the C library's.

#include "bench_files.h"
#include "contenders.h"

#include <cstddef>
#include <string>

namespace bench {

// Runs the races whose name starts with `only`, or with one of its names
// where commas part them, for `rounds` rounds with line buffers of
// `bufferSize` characters and prints the table of each; 0 if the library's
// results agree with the C library's, 1 if not. `floorCall` is timed in each
// round as the floor of the interface limits.
int raceRun(const library& api, emptyCall floorCall, const fileSet& files, int rounds, std::size_t bufferSize,
            const std::string& only);

} // namespace bench
