#pragma once
// --threads: readers on cores of their own, alone and beside a thread that
// opens, closes and fails calls on a third core, so that a cache line that
// the readers share with that thread's writes shows as a slowdown.

#include "bench_files.h"
#include "contenders.h"

#include <string>
#include <vector>

namespace bench {

// `cores` holds the two readers' cores and the opener's; `rounds` rounds,
// each reading alone and beside the opener in turn.
int threadsRun(const library& api, const fileSet& files, const std::vector<int>& cores, int rounds,
               std::size_t bufferSize);

} // namespace bench
