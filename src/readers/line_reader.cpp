// getLine: the raw text of a line, up to the caller's buffer size, counted
// by the position counters as the token readers count.

#include "readers/file_info.h"
#include "messages/trace.h"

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

} // namespace tokenfile
