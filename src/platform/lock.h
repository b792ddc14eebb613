#pragma once
// The lock of the few places that change state shared between threads (the
// handle table, the last-error message, the trace): the system's own, so that
// the library needs no threads library. On Windows it is an SRWLOCK, which
// KERNEL32 gives, so the DLLs and the static libraries link with every
// MinGW-w64 thread model and with the MSVC ABI (std::mutex there is
// winpthread's, which a host would have to link or ship); elsewhere it is
// std::mutex, which is the C library's own. Both start unlocked without a
// constructor running, so a lock at namespace scope works from the first
// call on. Not recursive; the reading calls never take it.

#if !defined(_WIN32)
#include <mutex>
#endif

namespace tokenfile::platform {

class systemLock {
public:
    constexpr systemLock() noexcept = default;
    systemLock(const systemLock&) = delete;
    systemLock& operator=(const systemLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;

private:
#if defined(_WIN32)
    // An SRWLOCK, which is one pointer, null while unlocked (SRWLOCK_INIT):
    // lock_windows.cpp hands its address to the system, so that this header
    // needs no <windows.h>.
    void* m_State = nullptr;
#else
    std::mutex m_Mutex;
#endif
};

// Holds a lock for the scope it lives in.
class lockHolder {
public:
    explicit lockHolder(systemLock& held) noexcept : m_Held(held) { m_Held.lock(); }
    ~lockHolder() { m_Held.unlock(); }
    lockHolder(const lockHolder&) = delete;
    lockHolder& operator=(const lockHolder&) = delete;

private:
    systemLock& m_Held;
};

#if !defined(_WIN32)
// std::mutex fails only on a lock taken twice by one thread, which no caller
// does; in these noexcept calls such a fault would end the process.
inline void systemLock::lock() noexcept
{
    m_Mutex.lock();
}
inline void systemLock::unlock() noexcept
{
    m_Mutex.unlock();
}
#endif

} // namespace tokenfile::platform
