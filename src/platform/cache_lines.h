#pragma once
// Cache lines that one thread writes and others read. A reading call must
// touch no line that open, close or a failing call on another thread
// writes: a line written on one core is taken from every other core's cache,
// and a reader that keeps loading it waits each time (the readers slowed by
// a fifth beside a thread that opened and closed). So each thing that is
// written while others read lies on lines of its own: the written globals
// (ownLines), the handle table's slots, and the heap objects a reading call
// uses (allocateLines), whose neighbours on the heap may be anything.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace tokenfile::platform {

// The line of x86 processors, and of most others.
inline constexpr std::size_t cacheLine = 64;

// `bytes` rounded up to whole lines.
constexpr std::size_t wholeLines(std::size_t bytes) noexcept
{
    return (bytes + cacheLine - 1) & ~(cacheLine - 1);
}

// A variable alone on its lines: whatever the linker puts beside it lies on
// other lines.
template <typename T>
struct alignas(cacheLine) ownLines {
    T value;
};

// `bytes` from the heap on lines of their own: the start on a line, and
// nothing else on the lines up to the end rounded to a line, whatever the
// heap keeps before and after. nullptr without memory. An ordinary
// allocation a line larger, where an aligned one costs glibc several times
// as much; the allocation's own address is kept just before the start.
inline void* allocateLines(std::size_t bytes) noexcept
{
    // The allocation is aligned to at least 8 bytes, so the start lies 8 to
    // 64 bytes into it.
    void* const storage = ::operator new(wholeLines(bytes) + cacheLine, std::nothrow);
    if (storage == nullptr) {
        return nullptr;
    }
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(storage) + sizeof storage + cacheLine - 1) & ~std::uintptr_t{cacheLine - 1};
    auto* const lines = reinterpret_cast<unsigned char*>(start);
    std::memcpy(lines - sizeof storage, &storage, sizeof storage);
    return lines;
}

// Gives back what allocateLines() gave.
inline void freeLines(void* lines) noexcept
{
    if (lines != nullptr) {
        void* storage;
        std::memcpy(&storage, static_cast<unsigned char*>(lines) - sizeof storage, sizeof storage);
        ::operator delete(storage);
    }
}

// One allocation of allocateLines(), all of one size, kept by the last that
// gave it back for the next that takes one: a host that opens and closes
// file after file reuses its record and stream, warm, instead of a malloc
// and a free each (the open's largest cost after its system calls). Taken
// and given back with one atomic exchange each, by opens and closes only,
// and alone on its line, which they write.
class spareLines {
public:
    constexpr spareLines() noexcept = default;
    // Unloading gives the kept allocation back to the heap.
    ~spareLines() { freeLines(m_Kept.value.exchange(nullptr, std::memory_order_acquire)); }
    spareLines(const spareLines&) = delete;
    spareLines& operator=(const spareLines&) = delete;

    // The kept allocation, or a new one of `bytes`; nullptr without memory.
    void* take(std::size_t bytes) noexcept
    {
        void* const kept = m_Kept.value.exchange(nullptr, std::memory_order_acquire);
        return kept != nullptr ? kept : allocateLines(bytes);
    }
    // Keeps `lines` for the next take() when nothing is kept, else frees it.
    void giveBack(void* lines) noexcept
    {
        void* none = nullptr;
        if (lines != nullptr && !m_Kept.value.compare_exchange_strong(none, lines, std::memory_order_release)) {
            freeLines(lines);
        }
    }

private:
    ownLines<std::atomic<void*>> m_Kept{nullptr};
};

} // namespace tokenfile::platform
