// The diagnostic trace: lines appended to get.log while it is switched on.

#include "messages/trace.h"
#include "platform/cache_lines.h"
#include "platform/file_access.h"
#include "platform/lock.h"
#include "messages/wide_format.h"

#include <cstdarg>
#include <string>

namespace tokenfile {

volatile bool traceEnabled = false;

namespace {

// One line at a time into the file: threads that trace at once never
// interleave their lines. Formatting needs no lock and happens before it.
// Taken last: no other lock is taken while it is held (see errorLock). On a
// line of its own: tracing threads write it.
platform::ownLines<platform::systemLock> traceLock;

} // namespace

void writeTraceLine(const wchar_t* format, ...) noexcept
{
    if (!traceEnabled) {
        return;
    }
    std::wstring line;
    std::va_list arguments;
    va_start(arguments, format);
    try {
        line = formatAll(format, arguments);
    } catch (...) {
        line.clear(); // out of memory: the line is lost, silently
    }
    va_end(arguments);
    if (!line.empty()) {
        const platform::lockHolder lock(traceLock.value);
        platform::appendText(traceFileName, line.c_str());
    }
}

} // namespace tokenfile
