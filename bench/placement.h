#pragma once
// The --placement mode: whether where the heap puts the library's buffers
// changes its speed.

#include "bench_files.h"
#include "contenders.h"

#include <cstddef>
#include <string>

namespace bench {

// Best seconds of `rounds` whole reads of the integers and long lines files,
// in a process whose heap was shifted by `shift` bytes before its first open;
// printed for the parent.
int placementChild(const library& api, const fileSet& files, std::size_t shift, int rounds, std::size_t size);

// Runs placementChild in fresh processes of this program for every shift from
// 0 to 4096 bytes in steps of `step` and prints how much the slowest shift
// loses against the fastest; 1 if more than a tenth.
int placementSweep(const fileSet& files, const std::string& library, std::size_t step, int passes, int rounds,
                   std::size_t size);

} // namespace bench
