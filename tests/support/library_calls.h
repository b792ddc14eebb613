#pragma once
// Short forms of the calls that the tests make over and over.

#include "tokenfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tokenfile::testing {

// The message as lastErrorMessage() delivers it, up to its first terminator
// (at most 255 characters).
std::wstring lastMessage();

// Where the system keeps the reason of the last failure, as a host reads it
// after a failed open: errno on POSIX, GetLastError() on Windows; and the same
// set to `reason` beforehand.
long systemReason();
void setSystemReason(long reason);

// Opens `name`, failing the current test when that does not work.
int32_t openOrFail(const std::wstring& name);

// Every line (or piece of one) that getLine() delivers until it fails, read
// with a buffer larger than the stream's block.
std::vector<std::wstring> readAllLines(int32_t handle);

} // namespace tokenfile::testing
