// The handle table: opening into the lowest free slot, closing, and the failures of a bad handle.

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "messages/trace.h"
#include "platform/file_access.h"
#include "stream/utf8.h"

#include <bit>
#include <cstddef>
#include <limits>
#include <memory>
#include <cstring>
#include <new>

namespace tokenfile {

constinit const slotBlock::headedBlock slotBlock::emptyLines{};

handleTable fileTable;

namespace {

// The table stops at 2^26 slots (slotBlock::capacityLimit), far more
// handles than a process can hold files open, where 32-bit handles would
// allow 2^31: a slot takes a cache line, and its offset stays in 32 bits.
constexpr std::uint32_t capacityLimit = slotBlock::capacityLimit;
// The first block's slots: one word of the bitmap.
constexpr std::uint32_t firstCapacity = 64;
constexpr std::uint64_t allFree = ~std::uint64_t{0};

constexpr std::size_t wordsFor(std::size_t bits) noexcept
{
    return (bits + 63) / 64;
}

} // namespace

slotBlock* slotBlock::grownFrom(const slotBlock* from, std::uint32_t capacity)
{
    static_assert(sizeof(blockHeader) == sizeof(slotBlock) && sizeof(slotBlock) == platform::cacheLine);
    static_assert(offsetof(slotBlock, m_Record) == 0, "slot() takes the record at the slot's own address");
    void* storage =
        ::operator new (sizeof(blockHeader) + capacity * sizeof(slotBlock), std::align_val_t{platform::cacheLine});
    auto* header = new (storage) blockHeader{capacity, from->capacity() != 0 ? from : nullptr};
    auto* block = reinterpret_cast<slotBlock*>(header + 1);
    for (std::uint32_t index = 0; index < capacity; ++index) {
        // Called under the table's lock, which every change of a slot holds.
        fileInfo* record = index < from->capacity() ? from->slot(index).load(std::memory_order_relaxed) : nullptr;
        new (&block[index]) slotBlock;
        block[index].m_Record.store(record, std::memory_order_relaxed);
    }
    return block;
}

void slotBlock::release(const slotBlock* newest) noexcept
{
    // The slots are trivially destructible atomics; the header is too.
    while (newest != nullptr && newest->capacity() != 0) {
        const slotBlock* previous = newest->header()->previous;
        ::operator delete (const_cast<blockHeader*>(newest->header()), std::align_val_t{platform::cacheLine});
        newest = previous;
    }
}

handleTable::~handleTable()
{
    clear();
}

std::uint32_t handleTable::lowestFree() const noexcept
{
    for (std::size_t summary = 0; summary < m_FreeWords.size(); ++summary) {
        if (const std::uint64_t words = m_FreeWords[summary]; words != 0) {
            const std::size_t word = summary * 64 + static_cast<std::size_t>(std::countr_zero(words));
            return static_cast<std::uint32_t>(word * 64
                                              + static_cast<std::size_t>(std::countr_zero(m_FreeSlots[word])));
        }
    }
    return m_Block.load(std::memory_order_relaxed)->capacity();
}

void handleTable::markTaken(std::uint32_t slot) noexcept
{
    std::uint64_t& word = m_FreeSlots[slot / 64];
    word &= ~(std::uint64_t{1} << (slot % 64));
    if (word == 0) {
        m_FreeWords[slot / 4096] &= ~(std::uint64_t{1} << (slot / 64 % 64));
    }
}

void handleTable::markFree(std::uint32_t slot) noexcept
{
    m_FreeSlots[slot / 64] |= std::uint64_t{1} << (slot % 64);
    m_FreeWords[slot / 4096] |= std::uint64_t{1} << (slot / 64 % 64);
}

void handleTable::grow()
{
    const slotBlock* old = m_Block.load(std::memory_order_relaxed);
    if (old->capacity() == capacityLimit) {
        throw std::bad_alloc();
    }
    const std::uint32_t capacity = old->capacity() == 0 ? firstCapacity : old->capacity() * 2;
    // Everything that can fail first, so that a failure leaves the table
    // as it was.
    const std::size_t words = wordsFor(capacity);
    m_FreeSlots.reserve(words);
    m_FreeWords.reserve(wordsFor(words));
    const slotBlock* block = slotBlock::grownFrom(old, capacity);
    // The new slots are free; so are the new words.
    const std::size_t oldWords = m_FreeSlots.size();
    m_FreeSlots.resize(words, allFree);
    m_FreeWords.resize(wordsFor(words), 0);
    for (std::size_t word = oldWords; word < words; ++word) {
        m_FreeWords[word / 64] |= std::uint64_t{1} << (word % 64);
    }
    // Release: a reader that sees the new block sees its slots filled in.
    m_Block.store(block, std::memory_order_release);
}

int32_t handleTable::place(fileInfo* record)
{
    const platform::lockHolder lock(m_Lock);
    std::uint32_t slot = lowestFree();
    if (slot == m_Block.load(std::memory_order_relaxed)->capacity()) {
        grow();
    }
    markTaken(slot);
    // Release: the record is whole before a reader can find it.
    m_Block.load(std::memory_order_relaxed)->slot(slot).store(record, std::memory_order_release);
    if (slot >= m_Size.load(std::memory_order_relaxed)) {
        m_Size.store(slot + 1, std::memory_order_release);
    }
    return static_cast<int32_t>(slot);
}

fileInfo* handleTable::take(int32_t handle, bool& inRange) noexcept
{
    const platform::lockHolder lock(m_Lock);
    const auto slot = static_cast<std::uint32_t>(handle);
    inRange = slot < m_Size.load(std::memory_order_relaxed);
    if (!inRange) {
        return nullptr;
    }
    std::atomic<fileInfo*>& cell = m_Block.load(std::memory_order_relaxed)->slot(slot);
    fileInfo* record = cell.load(std::memory_order_relaxed);
    if (record != nullptr) {
        cell.store(nullptr, std::memory_order_release);
        markFree(slot);
    }
    return record;
}

void handleTable::clear() noexcept
{
    const platform::lockHolder lock(m_Lock);
    slotBlock::release(m_Block.load(std::memory_order_relaxed));
    m_Block.store(slotBlock::empty(), std::memory_order_release);
    m_Size.store(0, std::memory_order_release);
    std::vector<std::uint64_t>().swap(m_FreeSlots);
    std::vector<std::uint64_t>().swap(m_FreeWords);
}

openOutcome openFile(const wchar_t* fileName, int32_t* handle, const wchar_t* const* encoding,
                     const char* nameBytes) noexcept
{
    const wchar_t* name = fileName != nullptr ? fileName : L"";
    const wchar_t* encodingName = encoding != nullptr && *encoding != nullptr ? *encoding : L"";
    stream::decodingPlan plan = stream::planByMark;
    const bool known = stream::planForName(encodingName, plan);
    std::unique_ptr<inputStream> stream;
    auto failure = inputStream::openFailure::cannotOpen;
    if (handle != nullptr && known) {
        stream = inputStream::open(name, &failure, plan, nameBytes);
    }
    if (nameBytes != nullptr) {
        traceMessage(traceFormats::openUtf8Entry, name, encodingName);
    } else if (encoding == nullptr) {
        traceMessage(traceFormats::openEntry, name);
    } else {
        traceMessage(traceFormats::openWithEncodingEntry, name, encodingName);
    }
    if (!known) {
        reportError(messages::unknownEncoding, encodingName);
        return openOutcome::refused;
    }
    if (!stream) {
        // The record includes its stream: a stream without memory for its
        // buffer is a record that cannot be created.
        if (failure == inputStream::openFailure::outOfMemory) {
            reportError(messages::cannotCreateRecord);
        } else {
            reportError(messages::cannotOpen, name);
        }
        return handle == nullptr ? openOutcome::refused : openOutcome::failed;
    }
    fileInfo* record = nullptr;
    try {
        record = new fileInfo(name, std::move(stream));
        *handle = fileTable.place(record);
        return openOutcome::opened;
    } catch (...) {
        delete record; // closes the stream
        reportError(messages::cannotCreateRecord);
        return openOutcome::failed;
    }
}

openOutcome openFileUtf8(const char* fileName, int32_t* handle, const char* encoding) noexcept
{
    const char* bytes = fileName != nullptr ? fileName : "";
    const char* encodingBytes = encoding != nullptr ? encoding : "";
    // The wide text for the record, the messages and the trace, and on
    // Windows for the system.
    const std::unique_ptr<wchar_t[]> name(new (std::nothrow) wchar_t[std::strlen(bytes) + 1]);
    const std::unique_ptr<wchar_t[]> encodingName(new (std::nothrow) wchar_t[std::strlen(encodingBytes) + 1]);
    if (!name || !encodingName) {
        reportError(messages::cannotCreateRecord);
        return openOutcome::failed;
    }
    const bool nameIsUtf8 = stream::widenUtf8(bytes, name.get());
    stream::widenUtf8(encodingBytes, encodingName.get());
    if (!nameIsUtf8 && platform::namesAreText()) {
        traceMessage(traceFormats::openUtf8Entry, name.get(), encodingName.get());
        reportError(messages::nameNotUtf8, name.get());
        return openOutcome::badName;
    }
    const wchar_t* const encodingText = encodingName.get();
    return openFile(name.get(), handle, &encodingText, bytes);
}

int32_t closeFile(int32_t handle) noexcept
{
    traceMessage(traceFormats::closeEntry, handle);
    bool inRange = false;
    // Out of the slot first, under the table's lock; destroyed (closing the
    // file) after it, so that a slow close holds up no other thread.
    fileInfo* record = fileTable.take(handle, inRange);
    if (record == nullptr) {
        reportError(inRange ? messages::alreadyClosed : messages::doesNotExist, handle);
        return 0;
    }
    delete record;
    return 1;
}

int32_t rejectHandle(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept
{
    reportError(inRange(handle) ? invalid : outOfRange, handle);
    return 0;
}

} // namespace tokenfile
