#pragma once
// A read-only text stream with the behaviour of the C library's wide input
// (fgetwc, fgetws, feof, ferror), read in large blocks without locks.
//
// Decoding: the first read looks for the byte-order marks that the stream's
// plan names; a mark found decides the encoding and is skipped, and without
// one the plan's own encoding holds. ASCII bytes are taken directly; other
// bytes are decoded as UTF-8 for UTF-8, as the character of their value for
// latin-1, and, for the platform's way, as UTF-8 when the current locale is
// UTF-8 or the plain "C"/"POSIX" one (POSIX), each byte as its own character
// in the "C" locale (Windows), and by the C library's multibyte conversion
// otherwise. UTF-16 is turned into UTF-8 as it is read, so the buffer holds
// UTF-8 for it too. A character beyond U+FFFF is two reads, a surrogate
// pair, where wchar_t is 16 bits. Bytes that do not decode stop the stream
// with its error indicator set, as a read error does. Both indicators are
// sticky: once set, every later read finds nothing.

#include "platform/cache_lines.h"
#include "platform/cpu_features.h"
#include "platform/file_access.h"
#include "stream/encoding.h"
#include "stream/text_position.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>

namespace tokenfile {

class inputStream {
public:
    // Why open() gave no stream.
    enum class openFailure { cannotOpen, outOfMemory };

    // Opens `name` for reading in text mode, to decode by `plan`; nullptr
    // when it cannot be opened (missing, unreadable, a directory) or the
    // stream cannot be allocated, and then `*failure`, if given, says which.
    // `nameBytes` is the name as the host gave it in bytes, where it did
    // (platform::openForReading()).
    static std::unique_ptr<inputStream> open(const wchar_t* name, openFailure* failure = nullptr,
                                             const stream::decodingPlan& plan = stream::planByMark,
                                             const char* nameBytes = nullptr) noexcept;

    ~inputStream();
    // A stream lies on cache lines of its own, with its first block at the
    // end of its allocation (see open()); the last one closed is kept for
    // the next open.
    static void operator delete(void* stream) noexcept;
    inputStream(const inputStream&) = delete;
    inputStream& operator=(const inputStream&) = delete;

    // The next character, or WEOF when none can be read; a read that finds
    // nothing sets the end-of-file or the error indicator.
    wint_t getChar() noexcept
    {
        if (m_Next != m_Limit && *m_Next < m_OwnValueBelow) {
            return *m_Next++;
        }
        return getCharSlow();
    }

    // As fgetws: takes at most size - 1 characters, stops after a line feed,
    // always terminates, and moves `position` past what it took by the
    // counter rule (a line feed can only come last). False when no
    // character could be taken. Size 1 takes nothing and succeeds. Requires
    // size >= 1.
    bool getLine(wchar_t* buffer, int32_t size, textPosition& position) noexcept;

    // A look ahead that consumes nothing, for the question whether only
    // whitespace remains. lookAhead() brings more of the file into the
    // buffer after the bytes not yet read, keeping them all (they may move:
    // an offset from next() stays valid); false when nothing more comes.
    // The end or read error that a look ahead finds sets no indicator: the
    // read that comes to it sets it, so every call gives what it would have
    // given without the look.
    bool lookAhead() noexcept;
    // The character at `at`, between next() and limit(), decoded with
    // `state` (start from state()): the bytes it takes; 0 when they do not
    // decode; -1 when the bytes up to limit() may start a character that
    // bytes after them complete.
    std::ptrdiff_t peekChar(const unsigned char* at, std::mbstate_t& state, char32_t& value) const noexcept;
    std::mbstate_t state() const noexcept { return m_State; }
    // The high surrogate of the character at next() has been given, its low
    // one not yet.
    bool midCharacter() const noexcept { return m_HighGiven; }

    // What getLineUtf8() did.
    enum class lineRead {
        taken,  // a text, perhaps empty (size 1), in the buffer
        none,   // the end of the file or a read error: nothing taken
        noRoom, // the next character's UTF-8 form needs more than size - 1
                // bytes: nothing taken, an empty text in the buffer
    };

    // getLine() into bytes, the same pieces by the same path: the text in
    // UTF-8 whatever the file's encoding, at most size - 1 bytes, each
    // character whole (a piece may end up to three bytes short of that). A
    // lone surrogate, which UTF-8 cannot carry, is a read error where it
    // stands. `position` moves as getLine() moves it, by characters.
    // Requires size >= 1.
    lineRead getLineUtf8(char* buffer, int32_t size, textPosition& position) noexcept;

    // The readers' fast paths work on the buffer itself: the bytes from
    // next() to limit() are buffered and unread, and a byte below 0x80 among
    // them is the ASCII character of its own value. consumeTo() takes the
    // bytes before `p`, which must all be such characters. The indicators do
    // not change while bytes remain, and the span is empty once one is set.
    // The byte at limit() is endMark, which is no ASCII character, and
    // readAhead bytes from any place before limit() may be read (those past
    // limit() mean nothing), so that a reader can test a few bytes ahead
    // before it tests the limit.
    const unsigned char* next() const noexcept { return m_Next; }
    const unsigned char* limit() const noexcept { return m_Limit; }
    void consumeTo(const unsigned char* p) noexcept { m_Next = p; }

    bool eof() const noexcept { return m_Eof; }
    bool error() const noexcept { return m_Error; }
    // Nothing more can be read now: an indicator is set, or a signal
    // interrupted the read of a pinned call (see pin()).
    bool failed() const noexcept { return m_Eof || m_Error || m_Interrupted; }

    // A reading call that can give back what it takes pins the place where
    // it begins; until unpin(), the stream keeps the bytes from there on.
    // A read that a signal interrupts (POSIX, a handler without SA_RESTART)
    // then ends the call instead of waiting on: the stream's next reads
    // find nothing, and unpin() goes back to the pin, so that the next call
    // reads on as if the signal had not come. Without a pin, or once the
    // pinned bytes take half the block (a token longer than that), an
    // interrupted read is made again. A pin lasts one call.
    void pin() noexcept
    {
        m_Pin = m_Next;
        m_PinState = m_State;
        m_PinHigh = m_HighGiven;
    }
    // Ends the pin: true when an interrupted read ended the call, the
    // stream then being back at the pin.
    bool unpin() noexcept
    {
        const bool interrupted = m_Interrupted;
        if (interrupted) {
            goBackToPin();
        }
        m_Pin = nullptr;
        return interrupted;
    }

    // Bytes buffered per stream.
#if defined(TOKENFILE_BLOCK_SIZE)
    static constexpr std::size_t blockSize = TOKENFILE_BLOCK_SIZE;
#else
    static constexpr std::size_t blockSize = 64 * 1024;
#endif
    // The block's alignment, and the step in which its bytes keep the
    // alignment they have in the file: read() copies far slower to some
    // distances from the source's page offset (8 to 24 bytes past it on
    // some processors), so neither the host's heap nor a refill may choose
    // that distance.
    static constexpr std::size_t blockAlignment = 64;
    static constexpr std::size_t readAhead = 16;
    static constexpr unsigned char endMark = 0xFF;
    // The block every stream starts with, in its own allocation (defined
    // after the class, whose size it takes); 0 where every stream takes a
    // full block.
    static const std::size_t firstBlockSize;

    // A block of the heap's (platform::allocateLines()), which the stream
    // owns.
    struct freeHeapBlock {
        void operator()(unsigned char* block) const noexcept { platform::freeLines(block); }
    };
    using heapBlock = std::unique_ptr<unsigned char, freeHeapBlock>;

private:
    // Where refill() takes its bytes from.
    enum class source : std::uint8_t {
        file,       // the file, through text mode
        firstBytes, // the first read, which looks for the mark
        utf16,      // UTF-16 from the file, turned into UTF-8
        ended,      // nothing: the first read met the end of the file
        failing,    // nothing: the first read met a read error
    };

    inputStream(platform::systemFile file, const stream::decodingPlan& plan) noexcept;

    // The block that follows the stream's own lines in its allocation.
    const unsigned char* firstBlock() const noexcept;
    // The block for a file of `fileSize` bytes (-1 when unknown): a file
    // known to be smaller than a block gets one just large enough.
    static std::size_t blockSizeFor(std::int64_t fileSize) noexcept;
    // Starts reading into `block` of `size` bytes: a full block, given back
    // when the stream goes, or the first block, in the stream's own
    // allocation.
    void useBlock(unsigned char* block, std::size_t size) noexcept;
    // A small block that a read filled, or that its unread bytes fill, is
    // replaced by a larger one: the first block by one for the file's size
    // (a full one when that is unknown, not smaller, or `full`), a block
    // sized so before by a full one (the file has grown); false when that
    // is needed and there is no memory.
    bool growBlock(std::size_t kept, bool full = false) noexcept;
    // The capacity growBlock() takes.
    std::size_t grownSize(bool full) const noexcept;
    // Where the buffered bytes end, marked.
    void setLimit(unsigned char* limit) noexcept
    {
        m_Limit = limit;
        *limit = endMark;
    }

    wint_t getCharSlow() noexcept;
    // getLine() and getLineUtf8(), whose units (wchar_t or UTF-8 bytes) are
    // `Unit`, taking what the buffer holds by `copy` (see copyDirect()):
    // false when nothing was taken; `position` moves by the characters
    // taken.
    template <auto copy, typename Unit>
    bool readLine(Unit* buffer, int32_t size, textPosition& position) noexcept;
    // getLine() by the copy of the level in use.
    [[gnu::noinline]] bool getLineAnyLevel(wchar_t* buffer, int32_t size, textPosition& position) noexcept;
#if defined(TOKENFILE_WIDE_PATHS)
    // getLine() at level avx2: readLine() compiled for AVX2, its copy
    // inline, where the copy's step fits.
    TOKENFILE_TARGET_AVX2 bool getLineAvx2(wchar_t* buffer, int32_t size, textPosition& position) noexcept;
#endif
    // readLine() from `taken` units on, where the buffer ran out or a
    // character needs decoding.
    template <typename Unit>
    [[gnu::noinline]] bool getLineRest(Unit* buffer, std::size_t room, std::size_t taken,
                                       textPosition& position) noexcept;
    // The next character into a piece with room for `room` units (at least
    // one): the units stored, with `feed` set for a line feed; 0 when none
    // were (the end, a read error, or no room for the character's UTF-8
    // form, which then stays unread).
    std::size_t takeChar(wchar_t* out, std::size_t room, bool& feed) noexcept;
    std::size_t takeChar(char* out, std::size_t room, bool& feed) noexcept;
    // The character at m_Next, which is no character of its own, decoded.
    wint_t decode() noexcept;
    // decode() without taking the character: its bytes at m_Next, with its
    // value and the conversion state after it; 0 when it does not decode
    // (the error indicator set).
    std::ptrdiff_t peekDecoded(char32_t& value, std::mbstate_t& state) noexcept;
    // Keeps the unread bytes, appends what the file has next. False when
    // nothing was added (end of file or read error, indicator set).
    bool refill() noexcept;
    // A block twice the size, for a look ahead whose unread bytes fill the
    // block; false when there is no memory.
    bool widenBlock() noexcept;
    // refill() from a source other than the file's bytes.
    [[gnu::noinline]] bool refillOther() noexcept;
    // The first read: the mark, and the decoding it decides.
    bool readFirstBytes() noexcept;
    // refill() of a UTF-16 file.
    bool refillUtf16() noexcept;
    // Moves the unread bytes where refill() keeps them; the room after them.
    std::size_t makeRoom() noexcept;
    // Where the bytes that a refill keeps begin: the pin, else the unread
    // bytes. A pin that would keep more than half a block of `capacity`
    // goes.
    const unsigned char* keptFrom(std::size_t capacity) noexcept;
    // Moves the kept bytes from keptFrom() to `to`, the pin and the unread
    // bytes with them.
    void moveKept(const unsigned char* from, unsigned char* to) noexcept;
    // A read gave interruptedRead: true when the call ends (a pin), false
    // when the read is to be made again.
    bool interrupted() noexcept;
    void goBackToPin() noexcept;
    // A character beyond U+FFFF, `used` bytes at m_Next, where wchar_t is 16
    // bits: its high surrogate first, its low one at the next read.
    wint_t surrogateHalf(char32_t value, std::ptrdiff_t used) noexcept;
    wint_t fail(bool readError) noexcept;
    // Copies the characters of their own from the buffer by `copy` (for
    // getLineUtf8 the ASCII bytes only), at most `room`, stopping after a
    // line feed; the count copied.
    template <auto copy, typename Unit>
    std::size_t copyDirect(Unit* out, std::size_t room) noexcept;

    // Layout: the stream's allocation is whole cache lines of its own
    // (platform::allocateLines), so that nothing another thread writes lies
    // on them. The fields that every read takes come first, on the first
    // line: the span, the decoding's bound, the indicators, and the block
    // that a refill or a failure resets the span to. A field that a reading
    // call takes goes among them (keep them within 64 bytes); one used only
    // at open, close or by the slow paths goes after them.
    const unsigned char* m_Next = nullptr;
    const unsigned char* m_Limit = nullptr;
    // A full block (m_Capacity is blockSize) is the stream's to give back;
    // a smaller one lies in the stream's own allocation.
    unsigned char* m_Block = nullptr;
    std::size_t m_Capacity = 0;
    // ownValueBelow(m_Decoding), kept for getChar().
    unsigned m_OwnValueBelow = 0x80;
    // What the buffer decodes by: resolved at the open, or by the mark.
    stream::encoding m_Decoding = stream::encoding::utf8;
    bool m_Eof = false;
    bool m_Error = false;
    source m_Source = source::firstBytes;
    // The last read filled all the room it was given.
    bool m_Filled = false;
    // The high surrogate of the character at m_Next has been given.
    bool m_HighGiven = false;
    // UTF-16: no more bytes to come from the file.
    bool m_RawEnds = false;
    // The marks that the first read looks for.
    unsigned m_Marks = 0;
    platform::systemFile m_File;
    std::mbstate_t m_State{};
    // UTF-16: the bytes read and not yet turned into UTF-8.
    std::unique_ptr<unsigned char[]> m_Raw;
    std::size_t m_RawNext = 0;
    std::size_t m_RawLimit = 0;
    // What a look ahead found after the buffered bytes, for the read that
    // comes to it.
    enum class endAhead : std::uint8_t { none, end, error };
    endAhead m_EndAhead = endAhead::none;
    // A block of the heap's: one sized to the file when its first block
    // filled (growBlock()), or one wider than blockSize (widenBlock());
    // m_Block then points into it.
    heapBlock m_Heap;
    // pin(): where the call began, and the decoding's state there.
    const unsigned char* m_Pin = nullptr;
    std::mbstate_t m_PinState{};
    bool m_PinHigh = false;
    // A signal interrupted a read since the pin.
    bool m_Interrupted = false;
};

namespace streamLayout {

// The stream's own bytes, whole lines, before its first block.
inline constexpr std::size_t ownBytes = platform::wholeLines(sizeof(inputStream));
// The stream and its first block take one allocation, as large as it may be
// while glibc's per-thread cache still serves it (up to 1,032 bytes): beyond
// that malloc and free take their slow paths, some 100 instructions more an
// open.
inline constexpr std::size_t firstAllocation = 1024;
inline constexpr std::size_t firstBlockFits =
    (firstAllocation - platform::cacheLine - ownBytes - inputStream::readAhead) & ~(inputStream::blockAlignment - 1);

} // namespace streamLayout

// A file shorter than the first block is read whole without asking the
// system for its size, and a file that fills it takes a block by its size at
// that refill. In a build whose full block is no larger, every stream takes
// a full one.
inline constexpr std::size_t inputStream::firstBlockSize =
    streamLayout::firstBlockFits < inputStream::blockSize ? streamLayout::firstBlockFits : 0;

} // namespace tokenfile
