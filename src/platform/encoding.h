#pragma once
// The encodings a stream can decode, the names hosts give them, and the
// byte-order marks that decide a stream's encoding from its first bytes.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::platform {

// How the bytes after the mark are taken.
enum class encoding : std::uint8_t {
    platform, // as the platform's C library would: streamCharset()
    utf8,
    utf16le,
    utf16be,
    latin1, // each byte is the character of its value
};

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
    encoding decoding;  // what the stream decodes by
};

// Looks in `bytes[0, count)` for the plan's marks; `complete` says that no
// more bytes follow.
markFound findMark(const decodingPlan& plan, const unsigned char* bytes, std::size_t count, bool complete) noexcept;

} // namespace tokenfile::platform
