#pragma once
// The process-wide handle table: slot i holds the record of handle i, or
// nothing once it is closed. Slots are never removed, so the table's size is
// the highest handle ever given out plus one.
//
// Threads: opening and closing change the table under its lock; the reading
// calls look their record up without one, with plain loads (acquire loads,
// which x86-64 makes with an ordinary move). They can, because the slots
// never move while a reader may look at them: a growing table copies its
// slots into a block twice the size and publishes it, and keeps the older
// blocks until it goes. A reader that still holds an older block reads the
// same record there for every handle that it may use, since a handle's slot
// changes only by opening or closing that handle.

#include "platform/cache_lines.h"
#include "platform/lock.h"
#include "readers/file_info.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tokenfile {

// One generation of the slots, in one allocation: a header (the capacity,
// the block before), then the slots. Each slot, and the header, lies on a
// cache line of its own (platform/cache_lines.h): opening or closing a
// handle writes its slot, while readers of the handles beside it load
// theirs; the header is written only before the block is published. A
// block is known by the address of its first slot, with the header on the
// line before, so that a look-up is one load for the block, one for its
// capacity and one for the slot, whose index one shift scales.
class alignas(platform::cacheLine) slotBlock {
public:
    constexpr slotBlock() noexcept = default;

    // The empty block with room for nothing, the table's block at load.
    static constexpr const slotBlock* empty() noexcept;

    // A block of `capacity` slots holding the records of `from`'s slots,
    // the rest empty; `from` becomes the one before it. Throws
    // std::bad_alloc.
    static slotBlock* grownFrom(const slotBlock* from, std::uint32_t capacity);

    // Releases this block and every older one before it (not their
    // records); the empty block at load is never released.
    static void release(const slotBlock* newest) noexcept;

    std::uint32_t capacity() const noexcept { return header()->capacity; }

    // The slot's place in 32 bits, which no index below the capacity limit
    // overflows: one shift, no extension, where a 64-bit index costs two
    // instructions more.
    std::atomic<fileInfo*>& slot(std::uint32_t index) const noexcept
    {
        const std::uint32_t offset = index * std::uint32_t{sizeof(slotBlock)};
        return *reinterpret_cast<std::atomic<fileInfo*>*>(reinterpret_cast<std::uintptr_t>(this) + offset);
    }

    // The most slots a block holds: each slot's offset fits in 32 bits.
    static constexpr std::uint32_t capacityLimit = std::uint32_t{1} << 26;

private:
    struct alignas(platform::cacheLine) blockHeader {
        std::uint32_t capacity = 0;
        const slotBlock* previous = nullptr;
    };
    struct headedBlock;

    const blockHeader* header() const noexcept { return reinterpret_cast<const blockHeader*>(this) - 1; }

    static const headedBlock emptyLines;

    std::atomic<fileInfo*> m_Record{nullptr};
};
static_assert(slotBlock::capacityLimit * std::uint64_t{sizeof(slotBlock)} <= std::uint64_t{1} << 32);

struct slotBlock::headedBlock {
    blockHeader header;
    slotBlock first;
};

constexpr const slotBlock* slotBlock::empty() noexcept
{
    return &emptyLines.first;
}

class handleTable {
public:
    handleTable() noexcept = default;
    // Unloading releases the table's storage only: records still open stay
    // untouched.
    ~handleTable();
    handleTable(const handleTable&) = delete;
    handleTable& operator=(const handleTable&) = delete;

    // The record of `handle`; nullptr for a handle out of range or an empty
    // slot. No lock: every reading call makes this check. The block's
    // capacity bounds the look-up; slots past the table's size are empty.
    fileInfo* find(int32_t handle) const noexcept
    {
        const slotBlock* block = m_Block.load(std::memory_order_acquire);
        const auto index = static_cast<std::uint32_t>(handle);
        return index < block->capacity() ? block->slot(index).load(std::memory_order_acquire) : nullptr;
    }

    // The number of slots: the highest handle ever given out plus one.
    std::size_t size() const noexcept { return m_Size.load(std::memory_order_acquire); }
    bool empty() const noexcept { return size() == 0; }

    // The record in `slot`; nullptr when empty.
    fileInfo* operator[](std::size_t slot) const noexcept { return find(static_cast<int32_t>(slot)); }

    // Places `record` in the lowest free slot, appending one if none is
    // free, and returns its handle. Throws std::bad_alloc when the table
    // cannot grow, leaving it as it was.
    int32_t place(fileInfo* record);

    // Empties the slot of `handle` and hands its record over to the caller,
    // who destroys it; nullptr when there is none, with `inRange` saying
    // whether the handle named a slot at all.
    fileInfo* take(int32_t handle, bool& inRange) noexcept;

    // Leaves the table as at load: its storage released, records still in
    // it untouched. No other thread may be calling the library.
    void clear() noexcept;

private:
    // The free-slot bitmaps, changed under the lock: bit i of m_FreeSlots
    // is set while slot i is free, bit w of m_FreeWords while word w of
    // m_FreeSlots has a bit set, so that the lowest free slot is found a
    // summary word at a time. Slots past the size count as free.
    std::uint32_t lowestFree() const noexcept;
    void markTaken(std::uint32_t slot) noexcept;
    void markFree(std::uint32_t slot) noexcept;
    // Doubles the capacity, or makes the first block. Throws std::bad_alloc.
    void grow();

    // Layout: what every reading call loads lies on a line of its own, which
    // only an open that grows the table writes; what opening and closing
    // write (the lock, the bitmaps, the size, which the failing calls read)
    // starts on the next. A new field goes with those that are written as
    // often as it is.
    alignas(platform::cacheLine) std::atomic<const slotBlock*> m_Block{slotBlock::empty()};
    alignas(platform::cacheLine) platform::systemLock m_Lock;
    std::atomic<std::uint32_t> m_Size{0};
    std::vector<std::uint64_t> m_FreeSlots;
    std::vector<std::uint64_t> m_FreeWords;
};

// Owning pointers, released only by closeFile(): when the library is
// unloaded the table's storage goes, but records still open stay untouched.
extern handleTable fileTable;

// What openFile() did.
enum class openOutcome {
    opened,  // `*handle` written
    refused, // a bad argument (no handle pointer, an unknown encoding): no file was tried
    failed,  // the file did not open, or its record could not be made
    badName, // a name given in bytes that is not UTF-8, where the system names files by text
};

// Opens `fileName` into the lowest free slot, or records the message of the
// failure. `encoding` is the name that openFileHandleWithEncoding was given
// (its address, so that a null name differs from openFileHandle, which
// passes nullptr). `nameBytes`, from openFileUtf8(), is the name as the host
// gave it, of which `fileName` is the wide text.
openOutcome openFile(const wchar_t* fileName, int32_t* handle, const wchar_t* const* encoding = nullptr,
                     const char* nameBytes = nullptr) noexcept;

// openFile() for openFileHandleUtf8: the name and the encoding's name in
// UTF-8 (null or empty: openFileHandle's plan), the name's bytes going to a
// system that names files by bytes as they are.
openOutcome openFileUtf8(const char* fileName, int32_t* handle, const char* encoding) noexcept;

// Empties the slot and destroys its record; 1, or 0 with the message.
int32_t closeFile(int32_t handle) noexcept;

// Whether `handle` names a slot of the table, empty or not. A negative
// handle is out of range as an unsigned number too, so one comparison
// does.
inline bool inRange(int32_t handle) noexcept
{
    return static_cast<std::uint32_t>(handle) < fileTable.size();
}

// The record of `handle`; nullptr for a handle out of range or an empty
// slot. Inline, since every reading call makes this check.
inline fileInfo* findRecord(int32_t handle) noexcept
{
    return fileTable.find(handle);
}

// Where findRecord() found nothing: records the caller's message for a
// handle out of range or for an empty slot; 0, the reading calls' result.
[[gnu::noinline]] int32_t rejectHandle(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept;

} // namespace tokenfile
