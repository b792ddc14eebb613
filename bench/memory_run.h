#pragma once
// The --memory mode: whether the library's memory grows with the file.

#include "bench_files.h"
#include "contenders.h"

namespace bench {

// Prints the heap taken by one open handle, then reads the integers file
// once and prints the process's peak memory before and after; runs of two
// sizes show whether memory grows with the file.
int memoryRun(const library& api, const fileSet& files);

} // namespace bench
