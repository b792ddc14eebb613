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

// Opens `name`, failing the current test when that does not work.
int32_t openOrFail(const std::wstring& name);

// Every line (or piece of one) that getLine() delivers until it fails, read
// with a buffer larger than the stream's block.
std::vector<std::wstring> readAllLines(int32_t handle);

} // namespace tokenfile::testing
