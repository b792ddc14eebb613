// The block stream: the block and its refill, the indicators, the decoding
// of the bytes that are no characters of their own, and getLine.

#include "platform/input_stream.h"
#include "platform/conversion.h"
#include "platform/file_access.h"
#include "platform/line_copy.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace tokenfile {

namespace {

// A full block given up by a close, kept for the next open: a host that
// reads file after file reuses it, warm. Every other full block comes from
// the system and goes back to it at close, where the C library's heap would
// keep it.
std::atomic<unsigned char*> spareBlock{nullptr};

// The bytes allocated for a block of `size`: the end mark and the bytes read
// ahead of the last byte follow it.
constexpr std::size_t allocated(std::size_t size) noexcept
{
    return size + inputStream::readAhead;
}

// A block of `size` bytes: a full one from the spare or the system, a
// smaller one from the heap, over-allocated and aligned here (the aligned
// operator new costs several times as much). `memory` is what to give back.
unsigned char* takeBlock(std::size_t size, void*& memory) noexcept
{
    if (size == inputStream::blockSize) {
        unsigned char* block = spareBlock.exchange(nullptr, std::memory_order_acquire);
        if (block == nullptr) {
            block = platform::reservePages(allocated(size));
        }
        memory = block;
        return block;
    }
    memory = ::operator new(allocated(size) + inputStream::blockAlignment - 1, std::nothrow);
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (address + inputStream::blockAlignment - 1) & ~(inputStream::blockAlignment - 1);
    return memory == nullptr ? nullptr : static_cast<unsigned char*>(memory) + (aligned - address);
}

void giveBackBlock(void* memory, std::size_t size) noexcept
{
    if (memory == nullptr) {
        return;
    }
    if (size == inputStream::blockSize) {
        unsigned char* none = nullptr;
        auto* block = static_cast<unsigned char*>(memory);
        if (!spareBlock.compare_exchange_strong(none, block, std::memory_order_release)) {
            platform::releasePages(block, allocated(size));
        }
        return;
    }
    ::operator delete(memory);
}

} // namespace

std::unique_ptr<inputStream> inputStream::open(const wchar_t* name, openFailure* failure) noexcept
{
    platform::textFile file = platform::openForReading(name);
    if (file.handle == platform::noFile) {
        if (failure != nullptr) {
            *failure = openFailure::cannotOpen;
        }
        return nullptr;
    }
    std::unique_ptr<inputStream> stream(new (std::nothrow) inputStream(file, platform::streamCharset()));
    if (stream == nullptr) {
        platform::closeFile(file);
    } else if (!stream->allocateBlock()) {
        stream.reset(); // closes the file
    }
    if (stream == nullptr && failure != nullptr) {
        *failure = openFailure::outOfMemory;
    }
    return stream;
}

inputStream::inputStream(platform::textFile file, platform::charset mode) noexcept
    : m_OwnValueBelow(mode == platform::charset::bytes ? 0x100 : 0x80), m_Decoding(mode), m_File(file)
{
}

inputStream::~inputStream()
{
    platform::closeFile(m_File);
    giveBackBlock(m_Memory, m_Capacity);
}

bool inputStream::allocateBlock() noexcept
{
    // Room for the whole file and the read that finds its end in one
    // block, in whole steps of the alignment.
    std::size_t size = blockSize;
    if (m_File.size >= 0 && static_cast<std::uint64_t>(m_File.size) < blockSize) {
        const std::size_t fits = (static_cast<std::size_t>(m_File.size) + blockAlignment) & ~(blockAlignment - 1);
        size = fits < blockSize ? fits : blockSize;
    }
    m_Block = takeBlock(size, m_Memory);
    if (m_Block == nullptr) {
        return false;
    }
    m_Capacity = size;
    m_Next = m_Block;
    setLimit(m_Block);
    return true;
}

bool inputStream::growBlock(std::size_t kept) noexcept
{
    if (m_Capacity == blockSize || (!m_Filled && kept < m_Capacity)) {
        return true;
    }
    void* memory = nullptr;
    unsigned char* const block = takeBlock(blockSize, memory);
    if (block == nullptr) {
        // A small block still serves while it has room.
        return kept < m_Capacity;
    }
    // The unread bytes keep their place, and so their alignment.
    const std::size_t start = static_cast<std::size_t>(m_Next - m_Block);
    std::memcpy(block + start, m_Next, kept);
    giveBackBlock(m_Memory, m_Capacity);
    m_Memory = memory;
    m_Block = block;
    m_Capacity = blockSize;
    m_Next = block + start;
    setLimit(block + start + kept);
    return true;
}

bool inputStream::refill() noexcept
{
    if (m_Eof || m_Error) {
        return false;
    }
    std::size_t kept = static_cast<std::size_t>(m_Limit - m_Next);
    if (!growBlock(kept)) {
        m_Error = true;
        return false;
    }
    // The unread bytes move to the offset that keeps each byte of the block
    // at its file offset's alignment, so the read goes to an aligned distance
    // from its source.
    std::size_t start = static_cast<std::size_t>(m_Next - m_Block) % blockAlignment;
    if (start + kept >= m_Capacity) {
        start = 0;
    }
    unsigned char* const front = m_Block + start;
    if (kept != 0 && m_Next != front) {
        std::memmove(front, m_Next, kept);
    }
    m_Next = front;
    const std::size_t room = m_Capacity - start - kept;
    std::ptrdiff_t got = platform::readBytes(m_File, front + kept, room);
    m_Filled = got == static_cast<std::ptrdiff_t>(room);
    if (got <= 0) {
        setLimit(front + kept);
        if (got < 0) {
            m_Error = true;
        } else {
            m_Eof = true;
        }
        return false;
    }
    setLimit(front + kept + got);
    return true;
}

wint_t inputStream::fail(bool readError) noexcept
{
    if (readError) {
        m_Error = true;
    }
    // Nothing more is read from this stream: every later read goes the slow
    // way and finds the indicator set.
    m_Next = m_Block;
    setLimit(m_Block);
    return WEOF;
}

wint_t inputStream::getCharSlow() noexcept
{
    if (m_Eof || m_Error) {
        return WEOF;
    }
    if (m_Next == m_Limit && !refill()) {
        return fail(false);
    }
    if (*m_Next < m_OwnValueBelow) {
        return *m_Next++;
    }
    return decode();
}

wint_t inputStream::decode() noexcept
{
    for (;;) {
        const std::size_t available = static_cast<std::size_t>(m_Limit - m_Next);
        char32_t value = 0;
        const std::ptrdiff_t used = platform::decodeChar(m_Decoding, m_Next, available, m_State, value);
        if (used > 0) {
            m_Next += used;
            return static_cast<wint_t>(value);
        }
        // A character cut off by the end of the file does not decode.
        if (used < 0 && available < blockSize && refill()) {
            continue;
        }
        return fail(true);
    }
}

[[gnu::always_inline]] inline std::size_t inputStream::copyDirect(wchar_t* out, std::size_t room) noexcept
{
    const unsigned char* const first = m_Next;
    const std::size_t available = static_cast<std::size_t>(m_Limit - first);
    const std::size_t count = available < room ? available : room;
    const std::size_t copied = platform::copyLine(out, first, count, m_OwnValueBelow == 0x80);
    m_Next = first + copied;
    return copied;
}

bool inputStream::getLine(wchar_t* buffer, int32_t size) noexcept
{
    if (size == 1) {
        buffer[0] = L'\0';
        return true;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    // The usual line lies in the buffer, line feed and all: one copy, and
    // none of the slow path's setup.
    const std::size_t copied = copyDirect(buffer, room);
    if ((copied != 0 && m_Next[-1] == '\n') || copied == room) {
        buffer[copied] = L'\0';
        return true;
    }
    return getLineRest(buffer, room, copied);
}

bool inputStream::getLineRest(wchar_t* buffer, std::size_t room, std::size_t taken) noexcept
{
    for (;;) {
        // The buffer is used up, or its next byte starts a character to
        // decode.
        const wint_t c = getCharSlow();
        if (c == WEOF && failed()) {
            break;
        }
        buffer[taken++] = static_cast<wchar_t>(c);
        if (c == L'\n' || taken == room) {
            break;
        }
        const std::size_t copied = copyDirect(buffer + taken, room - taken);
        taken += copied;
        // The byte just copied, not the character stored from it: reading
        // that back would wait for the vector stores.
        if ((copied != 0 && m_Next[-1] == '\n') || taken == room) {
            break;
        }
    }
    buffer[taken] = L'\0';
    return taken != 0;
}

} // namespace tokenfile
