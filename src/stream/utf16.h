#pragma once
// UTF-16 to the UTF-8 that the stream's buffer holds, so that the readers
// take the text of a UTF-16 file as they take any other.

#include <cstddef>

namespace tokenfile::stream {

// Where a UTF-8 decoder stops: a byte that starts no character.
inline constexpr unsigned char undecodableByte = 0xFF;

struct transcoded {
    std::size_t read;    // bytes of UTF-16 taken
    std::size_t written; // bytes of UTF-8 made
};

// Turns the UTF-16 units of `in[0, count)` into UTF-8 at `out`, whole
// characters only, as many as `room` bytes hold. A surrogate pair is one
// character. A surrogate without its partner is, where wchar_t is 16 bits,
// the three-byte form of its own value, so that it reaches the host as it
// stood; elsewhere, like an odd byte at the end, it becomes
// undecodableByte, so that the stream stops there with a read error. A
// unit cut off at the end of `in`, or a high surrogate there, waits for
// more input unless `ends` says that none follows.
transcoded utf16ToUtf8(const unsigned char* in, std::size_t count, bool bigEndian, bool ends, unsigned char* out,
                       std::size_t room) noexcept;

} // namespace tokenfile::stream
