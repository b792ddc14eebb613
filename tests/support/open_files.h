#pragma once
// What the test process holds open, to show that a call left nothing open or
// kept a file open.

#include <filesystem>

namespace tokenfile::testing {

// The process's open file descriptors; -1 where they cannot be counted
// (outside Linux).
long openDescriptors();

// Whether this process holds `file` open: Linux lists its descriptors;
// Windows refuses exclusive access to a file that is open.
bool heldOpen(const std::filesystem::path& file);

} // namespace tokenfile::testing
