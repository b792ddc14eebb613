// The diagnostic trace: lines appended to get.log while it is switched on.

#include "trace/trace.h"
#include "platform/file_access.h"
#include "platform/wide_format.h"

#include <cstdarg>
#include <string>

namespace tokenfile {

volatile bool traceEnabled = false;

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
        platform::appendText(traceFileName, line.c_str());
    }
}

} // namespace tokenfile
