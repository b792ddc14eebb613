#pragma once
// What the test process holds open, to show that a call left nothing open or
// kept a file open.

#include <cstdint>
#include <filesystem>

namespace tokenfile::testing {

// The process's open file descriptors; -1 where they cannot be counted
// (outside Linux).
long openDescriptors();

// Whether this process holds `file` open: Linux lists its descriptors;
// Windows refuses exclusive access to a file that is open.
bool heldOpen(const std::filesystem::path& file);

// The memory the process holds: resident bytes on Linux, committed private
// bytes on Windows; -1 where it cannot be read.
std::int64_t heldMemory();

// The memory the process has reserved, touched or not: its virtual size on
// Linux, committed private bytes on Windows; -1 where it cannot be read.
std::int64_t reservedMemory();

} // namespace tokenfile::testing
