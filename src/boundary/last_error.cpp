// The last-error message: recorded by failing calls, copied out by lastErrorMessage.

#include "boundary/last_error.h"
#include "platform/wide_format.h"
#include "trace/trace.h"

#include <cstdarg>
#include <cwchar>

namespace tokenfile {

wchar_t errorBuffer[errorLimit + 1] = {};

void reportError(const wchar_t* format, ...) noexcept
{
    std::va_list arguments;
    va_start(arguments, format);
    formatBounded(errorBuffer, errorLimit, format, arguments);
    va_end(arguments);
    traceMessage(traceFormats::errorLine, errorBuffer);
}

int32_t failWith(const wchar_t* message) noexcept
{
    reportError(message);
    return 0;
}

void copyLastError(wchar_t* destination) noexcept
{
    // What wcsncpy with a count of 255 does, written out so that the
    // sanitizers check every store into the host's buffer.
    std::size_t copied = 0;
    for (; copied < copiedLength && errorBuffer[copied] != L'\0'; ++copied) {
        destination[copied] = errorBuffer[copied];
    }
    for (; copied < copiedLength; ++copied) {
        destination[copied] = L'\0';
    }
}

} // namespace tokenfile
