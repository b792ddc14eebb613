// The lock on Windows: an SRWLOCK, whose storage lock.h keeps as one pointer.

#include "platform/lock.h"

#include <windows.h>

namespace tokenfile::platform {

namespace {

// The system only ever sees the storage through this pointer: the library
// never reads or writes it as anything else.
SRWLOCK* asSystemLock(void** state) noexcept
{
    static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) == alignof(void*));
    return reinterpret_cast<SRWLOCK*>(state);
}

} // namespace

void systemLock::lock() noexcept
{
    AcquireSRWLockExclusive(asSystemLock(&m_State));
}

void systemLock::unlock() noexcept
{
    ReleaseSRWLockExclusive(asSystemLock(&m_State));
}

} // namespace tokenfile::platform
