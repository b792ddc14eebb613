#include "boundary/file_info.h"
#include "boundary/messages.h"
#include "trace/trace.h"

namespace tokenfile {

int32_t fileInfo::getLine(wchar_t* buffer, int32_t size) noexcept
{
    traceMessage(traceFormats::lineReaderEntry, size);
    // These failures record no message: the host asked for nothing.
    if (size < 1 || buffer == nullptr) {
        return 0;
    }
    if (!m_File->getLine(buffer, size)) {
        return 0;
    }
    traceMessage(traceFormats::lineRead, buffer);
    return 1;
}

} // namespace tokenfile
