#include "boundary/last_error.h"
#include "boundary/messages.h"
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
    platform::formatBounded(errorBuffer, errorLimit, format, arguments);
    va_end(arguments);
    traceMessage(traceFormats::errorLine, errorBuffer);
}

void copyLastError(wchar_t* destination) noexcept
{
    std::wcsncpy(destination, errorBuffer, copiedLength);
}

} // namespace tokenfile
