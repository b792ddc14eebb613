#pragma once
// The diagnostic trace: lines appended to "get.log" in the current directory
// while the switch is on. Nothing turns it on but code linked with the core
// (the tests); the exported library leaves it off.

#include "trace/trace_formats.h"

namespace tokenfile {

extern bool traceEnabled;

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
