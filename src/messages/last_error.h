#pragma once
// The process-wide message of the last failure.

#include "platform/cache_lines.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile {

inline constexpr std::size_t errorLimit = 4048;

// The message's room: its characters and terminator, in whole cache lines,
// since a failing call writes it while other threads read their files.
inline constexpr std::size_t errorRoom = platform::wholeLines((errorLimit + 1) * sizeof(wchar_t)) / sizeof(wchar_t);

// The last recorded message; empty at load. Written and read under a lock
// inside reportError() and copyLastError(); the tests read it directly.
alignas(platform::cacheLine) extern wchar_t errorBuffer[errorRoom];

// Replaces the message with the formatted text, cut to its first 4048
// characters, and traces it. Cannot fail.
void reportError(const wchar_t* format, ...) noexcept;

// reportError() with a plain message, for the calls' failures: 0, their
// result, so that a failing call ends with this call.
[[gnu::noinline]] int32_t failWith(const wchar_t* message) noexcept;

// Copies the message as wcsncpy with a count of 255 does.
void copyLastError(wchar_t* destination) noexcept;

inline constexpr std::size_t copiedLength = 255;

// Copies the message into `size` bytes (at least one) as UTF-8, terminated:
// the characters that fit whole in size - 1 bytes. An escaped byte of a
// name (U+DC80 to U+DCFF) is that byte, as the host gave it; another lone
// surrogate, which UTF-8 cannot carry, is U+FFFD.
void copyLastErrorUtf8(char* destination, std::size_t size) noexcept;

} // namespace tokenfile
