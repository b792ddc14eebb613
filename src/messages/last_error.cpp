// The last-error message: recorded by failing calls, copied out by lastErrorMessage.

#include "messages/last_error.h"
#include "messages/trace.h"
#include "messages/wide_format.h"
#include "platform/lock.h"
#include "platform/unicode.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>

namespace tokenfile {

alignas(platform::cacheLine) wchar_t errorBuffer[errorRoom] = {};

namespace {

// Held while the message is written or copied, so that a message read is
// always the whole of one message recorded. Only failing calls and
// lastErrorMessage take it. The lock order of the messages: this lock may
// be held while the trace's is taken (reportError's error line), never the
// reverse, and nothing is reported or traced under the handle table's lock.
// On a line of its own: failing calls write it.
platform::ownLines<platform::systemLock> errorLock;

} // namespace

void reportError(const wchar_t* format, ...) noexcept
{
    std::va_list arguments;
    va_start(arguments, format);
    const platform::lockHolder lock(errorLock.value);
    formatBounded(errorBuffer, errorLimit, format, arguments);
    va_end(arguments);
    // Under the lock, so that the trace quotes this call's message.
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
    const platform::lockHolder lock(errorLock.value);
    std::size_t copied = 0;
    for (; copied < copiedLength && errorBuffer[copied] != L'\0'; ++copied) {
        destination[copied] = errorBuffer[copied];
    }
    for (; copied < copiedLength; ++copied) {
        destination[copied] = L'\0';
    }
}

void copyLastErrorUtf8(char* destination, std::size_t size) noexcept
{
    const platform::lockHolder lock(errorLock.value);
    const std::size_t room = size - 1;
    std::size_t used = 0;
    for (const wchar_t* text = errorBuffer; *text != L'\0';) {
        unsigned char form[4];
        std::size_t length = platform::putNameBytes(form, platform::takeWideChar(text));
        if (length == 0) {
            length = platform::putUtf8(form, 0xFFFD);
        }
        if (length > room - used) {
            break;
        }
        std::memcpy(destination + used, form, length);
        used += length;
    }
    destination[used] = '\0';
}

} // namespace tokenfile
