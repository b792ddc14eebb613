#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"

namespace tokenfile {

bool fileInfo::canRead() noexcept
{
    // Once a read has found nothing, the stream's indicator stays set and
    // every token call fails here, before taking another character.
    if (m_File->failed()) {
        reportError(messages::readError);
        return false;
    }
    return true;
}

} // namespace tokenfile
