// The block stream: the block and its refill, the mark and the UTF-16 that
// the first read finds, the indicators, the decoding of the bytes that are no
// characters of their own, and getLine.

#include "stream/input_stream.h"
#include "platform/file_access.h"
#include "platform/unicode.h"
#include "stream/line_copy.h"
#include "stream/line_copy_avx2.h"
#include "stream/utf16.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace tokenfile {

namespace {

// A full block given up by a close, kept for the next open: a host that
// reads file after file reuses it, warm. Every other full block comes from
// the system and goes back to it at close, where the C library's heap would
// keep it. Each open and close writes it, so it lies on a line of its own.
platform::ownLines<std::atomic<unsigned char*>> spareBlock{nullptr};

// The bytes allocated for a block of `size`: the end mark and the bytes read
// ahead of the last byte follow it.
constexpr std::size_t allocated(std::size_t size) noexcept
{
    return size + inputStream::readAhead;
}

// A full block, from the spare or the system; nullptr when there is no
// memory. A smaller block lives in its stream's own allocation (see
// inputStream::open()).
unsigned char* takeFullBlock() noexcept
{
    unsigned char* block = spareBlock.value.exchange(nullptr, std::memory_order_acquire);
    return block != nullptr ? block : platform::reservePages(allocated(inputStream::blockSize));
}

// A block of `size` bytes of the heap's, on lines of its own, as the
// stream's are: a reading call loads its first and last lines.
inputStream::heapBlock linesFor(std::size_t size) noexcept
{
    return inputStream::heapBlock(static_cast<unsigned char*>(platform::allocateLines(allocated(size))));
}

// Gives back what takeFullBlock() gave.
void giveBackBlock(unsigned char* block) noexcept
{
    unsigned char* none = nullptr;
    if (!spareBlock.value.compare_exchange_strong(none, block, std::memory_order_release)) {
        platform::releasePages(block, allocated(inputStream::blockSize));
    }
}

// The allocation of the stream closed last, for the next open.
constinit platform::spareLines spareStream;

// UTF-16 read ahead of its decoding, per UTF-16 stream.
constexpr std::size_t rawCapacity = inputStream::blockSize;

using streamLayout::ownBytes;
static_assert(platform::wholeLines(ownBytes + inputStream::firstBlockSize + inputStream::readAhead)
                  + platform::cacheLine
              <= streamLayout::firstAllocation);

} // namespace

std::unique_ptr<inputStream> inputStream::open(const wchar_t* name, openFailure* failure,
                                               const stream::decodingPlan& plan, const char* nameBytes) noexcept
{
    platform::systemFile file = platform::openForReading(name, nameBytes);
    if (file.handle == platform::noFile) {
        if (failure != nullptr) {
            *failure = openFailure::cannotOpen;
        }
        return nullptr;
    }
    // The first block lives at the end of the stream's own allocation, so
    // that a small file costs one allocation at the open and one free at
    // the close (an aligned operator new would cost several times as much),
    // and its reads allocate nothing. The stream's lines are its own, and
    // the block starts on the line after them, which keeps it aligned.
    static_assert(blockAlignment <= platform::cacheLine);
    constexpr std::size_t inside = firstBlockSize != 0 ? allocated(firstBlockSize) : 0;
    void* const storage = spareStream.take(ownBytes + inside);
    std::unique_ptr<inputStream> stream(storage != nullptr ? new (storage) inputStream(file, plan) : nullptr);
    if (stream == nullptr) {
        platform::closeSystemFile(file);
    } else if (firstBlockSize != 0) {
        stream->useBlock(static_cast<unsigned char*>(storage) + ownBytes, firstBlockSize);
    } else {
        if (unsigned char* const block = takeFullBlock()) {
            stream->useBlock(block, blockSize);
        } else {
            stream.reset(); // closes the file
        }
    }
    if (stream == nullptr && failure != nullptr) {
        *failure = openFailure::outOfMemory;
    }
    return stream;
}

void inputStream::operator delete(void* stream) noexcept
{
    spareStream.giveBack(stream);
}

// The encoding without a mark is resolved now, by the locale of the open.
inputStream::inputStream(platform::systemFile file, const stream::decodingPlan& plan) noexcept
    : m_Decoding(stream::resolved(plan.ifNone)), m_Source(plan.marks != 0 ? source::firstBytes : source::file),
      m_Marks(plan.marks), m_File(file)
{
    m_OwnValueBelow = stream::ownValueBelow(m_Decoding);
}

inputStream::~inputStream()
{
    platform::closeSystemFile(m_File);
    // A small block lives in the stream's allocation and goes with it.
    if (m_Capacity == blockSize) {
        giveBackBlock(m_Block);
    }
}

std::size_t inputStream::blockSizeFor(std::int64_t fileSize) noexcept
{
    // Room for the whole file and the read that finds its end in one
    // block, in whole steps of the alignment.
    if (fileSize >= 0 && static_cast<std::uint64_t>(fileSize) < blockSize) {
        const std::size_t fits = (static_cast<std::size_t>(fileSize) + blockAlignment) & ~(blockAlignment - 1);
        return fits < blockSize ? fits : blockSize;
    }
    return blockSize;
}

void inputStream::useBlock(unsigned char* block, std::size_t size) noexcept
{
    m_Block = block;
    m_Capacity = size;
    m_Next = m_Block;
    setLimit(m_Block);
}

const unsigned char* inputStream::firstBlock() const noexcept
{
    return reinterpret_cast<const unsigned char*>(this) + ownBytes;
}

std::size_t inputStream::grownSize(bool full) const noexcept
{
    // Only the first block takes the file's size: a block that a read
    // filled after it was sized means a file that grows.
    if (full || m_Block != firstBlock()) {
        return blockSize;
    }
    const std::size_t size = blockSizeFor(platform::fileSize(m_File));
    return size > m_Capacity ? size : blockSize;
}

bool inputStream::growBlock(std::size_t kept, bool full) noexcept
{
    if (m_Capacity >= blockSize || (!m_Filled && kept < m_Capacity)) {
        return true;
    }
    const std::size_t capacity = grownSize(full);
    heapBlock sized;
    unsigned char* const block = capacity < blockSize ? (sized = linesFor(capacity)).get() : takeFullBlock();
    if (block == nullptr) {
        // A small block still serves while it has room.
        return kept < m_Capacity;
    }
    // The kept bytes keep their place, and so their alignment.
    const unsigned char* const from = keptFrom(capacity);
    const std::size_t start = static_cast<std::size_t>(from - m_Block);
    std::memcpy(block + start, from, static_cast<std::size_t>(m_Limit - from));
    // The first block goes with the stream; a sized one before this goes
    // now.
    m_Heap = std::move(sized);
    m_Block = block;
    m_Capacity = capacity;
    moveKept(from, block + start);
    return true;
}

const unsigned char* inputStream::keptFrom(std::size_t capacity) noexcept
{
    // Half the block at least stays room for the read, and for the whole
    // character that a decoding needs.
    if (m_Pin != nullptr && static_cast<std::size_t>(m_Limit - m_Pin) > capacity / 2) {
        m_Pin = nullptr;
    }
    return m_Pin != nullptr ? m_Pin : m_Next;
}

void inputStream::moveKept(const unsigned char* from, unsigned char* to) noexcept
{
    const std::size_t kept = static_cast<std::size_t>(m_Limit - from);
    if (m_Pin != nullptr) {
        m_Pin = to;
    }
    m_Next = to + (m_Next - from);
    setLimit(to + kept);
}

bool inputStream::interrupted() noexcept
{
    if (m_Pin == nullptr) {
        return false;
    }
    m_Interrupted = true;
    return true;
}

void inputStream::goBackToPin() noexcept
{
    m_Next = m_Pin;
    m_State = m_PinState;
    m_HighGiven = m_PinHigh;
    m_Interrupted = false;
}

std::size_t inputStream::makeRoom() noexcept
{
    const unsigned char* const from = keptFrom(m_Capacity);
    const std::size_t kept = static_cast<std::size_t>(m_Limit - from);
    // The kept bytes move to the offset that keeps each byte of the block
    // at its file offset's alignment, so the read goes to an aligned distance
    // from its source.
    std::size_t start = static_cast<std::size_t>(from - m_Block) % blockAlignment;
    if (start + kept >= m_Capacity) {
        start = 0;
    }
    unsigned char* const front = m_Block + start;
    if (kept != 0 && from != front) {
        std::memmove(front, from, kept);
    }
    moveKept(from, front);
    return m_Capacity - start - kept;
}

bool inputStream::refill() noexcept
{
    if (failed()) {
        return false;
    }
    if (m_EndAhead != endAhead::none) [[unlikely]] {
        // The read that comes to what a look ahead found.
        (m_EndAhead == endAhead::end ? m_Eof : m_Error) = true;
        return false;
    }
    if (m_Source != source::file) [[unlikely]] {
        return refillOther();
    }
    if (!growBlock(static_cast<std::size_t>(m_Limit - m_Next))) {
        m_Error = true;
        return false;
    }
    const std::size_t room = makeRoom();
    unsigned char* const end = m_Block + (m_Limit - m_Block);
    std::ptrdiff_t got;
    do {
        got = platform::readTextBytes(m_File, end, room);
    } while (got == platform::interruptedRead && !interrupted());
    if (got == platform::interruptedRead) {
        return false;
    }
    m_Filled = got == static_cast<std::ptrdiff_t>(room);
    if (got <= 0) {
        if (got < 0) {
            m_Error = true;
        } else {
            m_Eof = true;
        }
        return false;
    }
    setLimit(end + got);
    return true;
}

bool inputStream::lookAhead() noexcept
{
    if (m_Eof || m_Error || m_EndAhead != endAhead::none) {
        return false;
    }
    // Every byte looked at stays, so the block widens once they fill half
    // of it: a refill then has room for a good read, and UTF-16's for at
    // least one character. As a block that cannot grow, no memory for it
    // is a read error, met where the look stopped.
    const auto kept = static_cast<std::size_t>(m_Limit - m_Next);
    if (m_Capacity >= blockSize && kept > m_Capacity / 2 && !widenBlock()) {
        m_EndAhead = endAhead::error;
        return false;
    }
    if (refill()) {
        return true;
    }
    m_EndAhead = m_Error ? endAhead::error : endAhead::end;
    m_Eof = false;
    m_Error = false;
    return false;
}

bool inputStream::widenBlock() noexcept
{
    const std::size_t capacity = m_Capacity * 2;
    heapBlock wide = linesFor(capacity);
    if (!wide) {
        return false;
    }
    unsigned char* const block = wide.get();
    // The unread bytes keep their alignment, as in growBlock().
    const auto kept = static_cast<std::size_t>(m_Limit - m_Next);
    const std::size_t start = static_cast<std::size_t>(m_Next - m_Block) % blockAlignment;
    std::memcpy(block + start, m_Next, kept);
    if (m_Capacity == blockSize) {
        giveBackBlock(m_Block);
    }
    m_Heap = std::move(wide); // and an earlier wide block goes
    m_Block = block;
    m_Capacity = capacity;
    m_Next = block + start;
    setLimit(block + start + kept);
    return true;
}

std::ptrdiff_t inputStream::peekChar(const unsigned char* at, std::mbstate_t& state, char32_t& value) const noexcept
{
    if (*at < m_OwnValueBelow) {
        value = *at;
        return 1;
    }
    return stream::decodeChar(m_Decoding, at, static_cast<std::size_t>(m_Limit - at), state, value);
}

bool inputStream::refillOther() noexcept
{
    switch (m_Source) {
    case source::firstBytes: return readFirstBytes();
    case source::utf16: return refillUtf16();
    case source::ended: m_Eof = true; return false;
    case source::failing: m_Error = true; return false;
    case source::file: break;
    }
    return refill();
}

bool inputStream::readFirstBytes() noexcept
{
    // The block is empty. Raw bytes, since text mode must not see UTF-16;
    // read until the mark is decided, for a read may bring fewer bytes than
    // a mark (a pipe).
    std::size_t count = 0;
    bool ends = false;
    bool readFailed = false;
    stream::markFound found{};
    for (;;) {
        found = stream::findMark({m_Marks, m_Decoding}, m_Block, count, ends);
        if (found.decided) {
            break;
        }
        const std::ptrdiff_t got = platform::readRawBytes(m_File, m_Block + count, m_Capacity - count);
        if (got == platform::interruptedRead) {
            // Only before the first byte: bytes of a mark already read
            // would be lost.
            if (count == 0 && interrupted()) {
                return false;
            }
            continue;
        }
        if (got > 0) {
            count += static_cast<std::size_t>(got);
        } else {
            ends = true;
            readFailed = got < 0;
        }
    }
    // Without a mark the encoding stays as the open resolved it.
    m_Decoding = found.decoding;
    m_OwnValueBelow = stream::ownValueBelow(m_Decoding);
    const std::size_t after = count - found.length;
    m_Filled = count == m_Capacity;
    if (stream::isUtf16(m_Decoding)) {
        m_Raw.reset(new (std::nothrow) unsigned char[rawCapacity]);
        if (!m_Raw) {
            m_Error = true;
            return false;
        }
        std::memcpy(m_Raw.get(), m_Block + found.length, after);
        // UTF-8 made from UTF-16 may take more bytes than the file did: the
        // first block becomes a full one, whatever the file's size.
        m_Next = m_Block;
        setLimit(m_Block);
        m_Filled = true;
        if (!growBlock(0, true)) {
            m_Error = true;
            return false;
        }
        m_RawLimit = after;
        m_RawEnds = ends && !readFailed;
        m_Source = source::utf16;
        return refillUtf16();
    }
    m_Next = m_Block + found.length;
    setLimit(m_Block + found.length + platform::applyTextMode(m_File, m_Block + found.length, after, ends).count);
    m_Source = !ends ? source::file : readFailed ? source::failing : source::ended;
    return m_Next != m_Limit || refill();
}

bool inputStream::refillUtf16() noexcept
{
    // The block holds UTF-8 made here, which keeps no file offset's
    // alignment: the unread bytes go to its front, leaving the most room.
    const unsigned char* const from = keptFrom(m_Capacity);
    const std::size_t kept = static_cast<std::size_t>(m_Limit - from);
    if (kept != 0 && from != m_Block) {
        std::memmove(m_Block, from, kept);
    }
    moveKept(from, m_Block);
    const std::size_t room = m_Capacity - kept;
    unsigned char* const out = m_Block + kept;
    const bool bigEndian = m_Decoding == stream::encoding::utf16be;
    for (;;) {
        std::size_t written = platform::resumeText(m_File, out, room);
        const stream::transcoded made = stream::utf16ToUtf8(m_Raw.get() + m_RawNext, m_RawLimit - m_RawNext, bigEndian,
                                                            m_RawEnds, out + written, room - written);
        m_RawNext += made.read;
        written += made.written;
        const platform::textKept text =
            platform::applyTextMode(m_File, out, written, m_RawEnds && m_RawNext == m_RawLimit);
        written = text.count;
        if (text.ended) {
            m_RawEnds = true;
            m_RawNext = m_RawLimit;
        }
        if (written != 0) {
            setLimit(out + written);
            return true;
        }
        const std::size_t left = m_RawLimit - m_RawNext;
        // Nothing more to come, or no room for the next character.
        if (m_RawEnds || left >= 4) {
            m_Eof = true;
            return false;
        }
        // A unit or a pair cut off: it moves to the front, and more follows.
        std::memmove(m_Raw.get(), m_Raw.get() + m_RawNext, left);
        m_RawNext = 0;
        m_RawLimit = left;
        const std::ptrdiff_t got = platform::readRawBytes(m_File, m_Raw.get() + left, rawCapacity - left);
        if (got == platform::interruptedRead) {
            if (interrupted()) {
                return false;
            }
            continue;
        }
        if (got < 0) {
            m_Error = true;
            return false;
        }
        if (got == 0) {
            m_RawEnds = true;
        }
        m_RawLimit += static_cast<std::size_t>(got);
    }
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
        // An interrupted read keeps what the buffer holds, for the call
        // after the pin's.
        return m_Interrupted ? WEOF : fail(false);
    }
    if (*m_Next < m_OwnValueBelow) {
        return *m_Next++;
    }
    return decode();
}

wint_t inputStream::decode() noexcept
{
    char32_t value = 0;
    std::mbstate_t state = m_State;
    const std::ptrdiff_t used = peekDecoded(value, state);
    if (used == 0) {
        return WEOF;
    }
    m_State = state;
    if (sizeof(wchar_t) == 2 && value > 0xFFFF) {
        return surrogateHalf(value, used);
    }
    m_Next += used;
    return static_cast<wint_t>(value);
}

std::ptrdiff_t inputStream::peekDecoded(char32_t& value, std::mbstate_t& state) noexcept
{
    for (;;) {
        const std::size_t available = static_cast<std::size_t>(m_Limit - m_Next);
        const std::ptrdiff_t used = stream::decodeChar(m_Decoding, m_Next, available, state, value);
        if (used > 0) {
            return used;
        }
        // A character cut off by the end of the file does not decode.
        if (used < 0 && available < blockSize && refill()) {
            continue;
        }
        // An interrupted read leaves the stream as it was, for the call
        // after the pin's.
        if (!m_Interrupted) {
            fail(true);
        }
        return 0;
    }
}

wint_t inputStream::surrogateHalf(char32_t value, std::ptrdiff_t used) noexcept
{
    m_HighGiven = !m_HighGiven;
    if (m_HighGiven) {
        return static_cast<wint_t>(platform::highSurrogateOf(value));
    }
    m_Next += used;
    return static_cast<wint_t>(platform::lowSurrogateOf(value));
}

namespace {

// getLineUtf8's copy: the ASCII bytes, whatever the decoding.
[[gnu::always_inline]] inline std::size_t copyUtf8(char* out, const unsigned char* in, std::size_t count, bool) noexcept
{
    return stream::copyBytes(out, in, count);
}

// The copy of each unit at every level, for the slow path.
template <typename Unit>
constexpr auto copyAnyLevel = stream::copyLine;
template <>
constexpr auto copyAnyLevel<char> = copyUtf8;

} // namespace

template <auto copy, typename Unit>
[[gnu::always_inline]] inline std::size_t inputStream::copyDirect(Unit* out, std::size_t room) noexcept
{
    const unsigned char* const first = m_Next;
    const std::size_t available = static_cast<std::size_t>(m_Limit - first);
    const std::size_t copied = copy(out, first, available < room ? available : room, m_OwnValueBelow == 0x80);
    m_Next = first + copied;
    return copied;
}

[[gnu::always_inline]] inline std::size_t inputStream::takeChar(wchar_t* out, std::size_t, bool& feed) noexcept
{
    const wint_t c = getCharSlow();
    if (c == WEOF && (failed() || m_Interrupted)) {
        return 0;
    }
    *out = static_cast<wchar_t>(c);
    feed = c == L'\n';
    return 1;
}

std::size_t inputStream::takeChar(char* out, std::size_t room, bool& feed) noexcept
{
    if (m_Eof || m_Error) {
        return 0;
    }
    if (m_Next == m_Limit && !refill()) {
        if (!m_Interrupted) {
            fail(false);
        }
        return 0;
    }
    char32_t value = *m_Next;
    std::ptrdiff_t used = 1;
    std::mbstate_t state = m_State;
    if (value >= m_OwnValueBelow && (used = peekDecoded(value, state)) == 0) {
        return 0;
    }
    if (platform::isSurrogate(value)) {
        fail(true);
        return 0;
    }
    const std::size_t length = platform::utf8Length(value);
    if (length > room) {
        return 0;
    }
    platform::putUtf8(reinterpret_cast<unsigned char*>(out), value);
    // Whole, also where getLine() has given its high surrogate already.
    m_HighGiven = false;
    m_State = state;
    m_Next += used;
    feed = value == '\n';
    return length;
}

// The characters a piece of `stored` units from takeChar() counts for: a
// unit each where the units are characters; one for each UTF-8 form, two for
// a form beyond U+FFFF where the wide calls give it as two surrogates.
template <typename Unit>
[[gnu::always_inline]] inline std::size_t columnsOf(std::size_t stored) noexcept
{
    if constexpr (sizeof(Unit) == 1) {
        return sizeof(wchar_t) == 2 && stored == 4 ? 2 : 1;
    } else {
        return stored;
    }
}

template <auto copy, typename Unit>
[[gnu::always_inline]] inline bool inputStream::readLine(Unit* buffer, int32_t size, textPosition& position) noexcept
{
    if (size == 1) {
        buffer[0] = Unit{0};
        return true;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    // The usual line lies in the buffer, line feed and all: one copy, and
    // none of the slow path's setup.
    const std::size_t copied = copyDirect<copy>(buffer, room);
    // The byte last copied, read once: the terminator's store may alias it.
    const bool feed = copied != 0 && m_Next[-1] == '\n';
    if (feed || copied == room) {
        buffer[copied] = Unit{0};
        // At least one character was copied: room is at least one. The
        // direct copy takes characters of one unit each.
        advancePosition(position.line, position.column, copied, feed ? '\n' : insideToken);
        return true;
    }
    return getLineRest(buffer, room, copied, position);
}

template <typename Unit>
bool inputStream::getLineRest(Unit* buffer, std::size_t room, std::size_t taken, textPosition& position) noexcept
{
    bool endsLine = false;
    // The characters of the piece, for the counters: the units, but for
    // UTF-8 forms of more than one byte.
    std::size_t columns = taken;
    // A signal may end the call (see pin()): from the line's start, whose
    // first `taken` characters were bytes of their own.
    pin();
    m_Pin = m_Next - taken;
    for (;;) {
        // The buffer is used up, or its next byte starts a character to
        // decode.
        bool feed = false;
        const std::size_t stored = takeChar(buffer + taken, room - taken, feed);
        if (stored == 0) {
            break;
        }
        taken += stored;
        columns += columnsOf<Unit>(stored);
        endsLine = feed;
        if (endsLine || taken == room) {
            break;
        }
        const std::size_t copied = copyDirect<copyAnyLevel<Unit>>(buffer + taken, room - taken);
        taken += copied;
        columns += copied;
        // The byte just copied, not the character stored from it: reading
        // that back would wait for the vector stores.
        endsLine = copied != 0 && m_Next[-1] == '\n';
        if (endsLine || taken == room) {
            break;
        }
    }
    if (unpin()) [[unlikely]] {
        buffer[0] = Unit{0};
        platform::leaveReadInterrupted();
        return false;
    }
    buffer[taken] = Unit{0};
    advancePosition(position.line, position.column, columns, endsLine ? '\n' : insideToken);
    return taken != 0;
}

bool inputStream::getLine(wchar_t* buffer, int32_t size, textPosition& position) noexcept
{
#if defined(TOKENFILE_WIDE_PATHS)
    if (platform::levelNow == platform::cpuLevel::avx2) {
        return getLineAvx2(buffer, size, position);
    }
#endif
    return getLineAnyLevel(buffer, size, position);
}

bool inputStream::getLineAnyLevel(wchar_t* buffer, int32_t size, textPosition& position) noexcept
{
    return readLine<stream::copyLine>(buffer, size, position);
}

#if defined(TOKENFILE_WIDE_PATHS)
// The copy and everything around it in one function compiled for AVX2, a
// leaf but for the slow path: called out of line, the copy cost a frame and
// the registers saved around it on every line.
TOKENFILE_TARGET_AVX2 [[gnu::flatten]] bool inputStream::getLineAvx2(wchar_t* buffer, int32_t size,
                                                                     textPosition& position) noexcept
{
    // A step needs room for 32 characters and 32 bytes buffered.
    if (size <= 32 || m_Limit - m_Next < 32) [[unlikely]] {
        return getLineAnyLevel(buffer, size, position);
    }
    return readLine<stream::copyAvx2Steps>(buffer, size, position);
}
#endif

inputStream::lineRead inputStream::getLineUtf8(char* buffer, int32_t size, textPosition& position) noexcept
{
    if (readLine<copyUtf8>(buffer, size, position)) {
        return lineRead::taken;
    }
    // Nothing taken with the stream still readable: the next character
    // did not fit.
    return failed() ? lineRead::none : lineRead::noRoom;
}

} // namespace tokenfile
