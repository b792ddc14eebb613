// getLine: the raw text of a line, up to the caller's buffer size, counted
// by the position counters as the token readers count.

#include "readers/file_info.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "messages/trace.h"
#include "stream/utf8.h"

#include <cstring>
#include <memory>
#include <new>

namespace tokenfile {

namespace {

// These failures record no message: the host asked for nothing. The
// stream moves the counters past what the line took.
[[gnu::always_inline]] inline int32_t readLine(inputStream& file, textPosition& position, wchar_t* buffer,
                                               int32_t size) noexcept
{
    if (size < 1 || buffer == nullptr) {
        return 0;
    }
    return file.getLine(buffer, size, position) ? 1 : 0;
}

// getLineUtf8's read: getLine's failures, and one of its own, which the
// host must hear of since a larger buffer would have taken the character.
int32_t readLineUtf8(inputStream& file, textPosition& position, char* buffer, int32_t size) noexcept
{
    if (size < 1 || buffer == nullptr) {
        return 0;
    }
    switch (file.getLineUtf8(buffer, size, position)) {
    case inputStream::lineRead::taken: return 1;
    case inputStream::lineRead::noRoom: reportError(messages::getLineUtf8NoRoom, size); return 0;
    case inputStream::lineRead::none: break;
    }
    return 0;
}

} // namespace

int32_t fileInfo::getLine(wchar_t* buffer, int32_t size) noexcept
{
    return readLine(*m_File, m_Position, buffer, size);
}

// The traced call: its two trace lines around the same read, out of line so
// that the usual call stays short.
[[gnu::noinline, gnu::cold]] int32_t fileInfo::getTracedLine(wchar_t* buffer, int32_t size) noexcept
{
    traceMessage(traceFormats::lineReaderEntry, size);
    const int32_t result = readLine(*m_File, m_Position, buffer, size);
    if (result == 1) {
        traceMessage(traceFormats::lineRead, buffer);
    }
    return result;
}

int32_t fileInfo::getLineUtf8(char* buffer, int32_t size) noexcept
{
    return readLineUtf8(*m_File, m_Position, buffer, size);
}

[[gnu::noinline, gnu::cold]] int32_t fileInfo::getTracedLineUtf8(char* buffer, int32_t size) noexcept
{
    traceMessage(traceFormats::lineReaderUtf8Entry, size);
    const int32_t result = readLineUtf8(*m_File, m_Position, buffer, size);
    if (result == 1) {
        // Without memory for the trace's copy the line goes untraced.
        if (const std::unique_ptr<wchar_t[]> text{new (std::nothrow) wchar_t[std::strlen(buffer) + 1]}) {
            stream::widenUtf8(buffer, text.get());
            traceMessage(traceFormats::lineRead, text.get());
        }
    }
    return result;
}

} // namespace tokenfile
