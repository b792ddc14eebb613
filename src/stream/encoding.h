#pragma once
// The stream's one decoding vocabulary: the encodings a stream can decode,
// the names hosts give them, the byte-order marks that decide a stream's
// encoding from its first bytes, and the decoding of a character that is
// not its own byte.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::stream {

// How a stream's bytes are taken, from the name or mark at the open to the
// decoding of its buffer.
enum class encoding : std::uint8_t {
    platform, // as the platform's C library would; resolved() at the open
    utf8,
    utf16le, // turned into UTF-8 as it is read, which the buffer then holds
    utf16be,
    latin1, // each byte is the character of its value
    locale, // the C library's multibyte conversion under the current locale
};

inline constexpr bool isUtf16(encoding decoding) noexcept
{
    return decoding == encoding::utf16le || decoding == encoding::utf16be;
}

// The encoding the platform's way stands for under the current locale; any
// other encoding as it is.
encoding resolved(encoding decoding) noexcept;

// Bytes below this value are the characters of their own value in a buffer
// decoded by `decoding` (resolved): 0x100 when every byte is, else the ASCII
// bytes.
inline constexpr unsigned ownValueBelow(encoding decoding) noexcept
{
    return decoding == encoding::latin1 ? 0x100 : 0x80;
}

// Decodes the character that starts `bytes[0, available)` (available >= 1)
// of a buffer decoded by `decoding` (resolved, and not latin1): the count of
// bytes it takes, with its value in `value`; 0 when the bytes do not decode;
// -1 when they may start a character that the bytes after them complete.
// `state` is the multibyte conversion's, changed only when a character is
// decoded.
std::ptrdiff_t decodeChar(encoding decoding, const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                          char32_t& value) noexcept;

// The byte-order marks, as bits of a set.
enum markBits : unsigned {
    utf8Mark = 1,    // EF BB BF
    utf16leMark = 2, // FF FE
    utf16beMark = 4, // FE FF
};

// What a stream looks for at its start, and what it decodes by.
struct decodingPlan {
    unsigned marks;  // the marks that are looked for and skipped
    encoding ifNone; // the encoding without one of them
};

// openFileHandle's plan: any mark decides; without one, the platform's way.
inline constexpr decodingPlan planByMark{utf8Mark | utf16leMark | utf16beMark, encoding::platform};

// The plan for an encoding named as Python's codecs name it (ASCII case
// and punctuation aside, every alias of utf-8, utf-16, utf-16le, utf-16be
// and latin-1): a null or empty name is planByMark. False for a name of
// none of these.
bool planForName(const wchar_t* name, decodingPlan& plan) noexcept;

// The result of looking for a mark in the first bytes of a stream.
struct markFound {
    bool decided;       // false: the bytes begin a mark that more bytes may complete
    std::size_t length; // the mark's length, 0 without one
    encoding decoding;  // the mark's encoding; without one, the plan's own
};

// Looks in `bytes[0, count)` for the plan's marks; `complete` says that no
// more bytes follow.
markFound findMark(const decodingPlan& plan, const unsigned char* bytes, std::size_t count, bool complete) noexcept;

} // namespace tokenfile::stream
