#pragma once
// The diagnostic trace: lines appended to "get.log" in the current directory
// while the switch is on. No call turns it on: a developer sets it from a
// debugger, or a test through the core or at the symbol's address in the
// shared library.

#include "messages/trace_formats.h"

namespace tokenfile {

// Volatile, because nothing in the library ever writes it: without that, an
// optimizer that sees the whole library (link-time optimization) proves it
// false and drops the switch, the writer and every call point.
extern volatile bool traceEnabled;

// Formats one trace line (see wide_format.h for the directives) and appends
// it to "get.log", opening and closing the file around it. Does nothing while
// the switch is off; a file that cannot be opened loses the line silently.
void writeTraceLine(const wchar_t* format, ...) noexcept;

// The switch is tested inline: every reading call passes here, and with the
// trace off it must cost no more than that test.
template <typename... Arguments>
inline void traceMessage(const wchar_t* format, Arguments... arguments) noexcept
{
    if (traceEnabled) [[unlikely]] {
        writeTraceLine(format, arguments...);
    }
}

inline constexpr const wchar_t* traceFileName = L"get.log";

} // namespace tokenfile
