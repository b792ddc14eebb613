// The UTF-8 decoder: one character, checked as it is read.

#include "stream/utf8.h"
#include "platform/unicode.h"

#include <cstring>

namespace tokenfile::stream {

std::ptrdiff_t decodeUtf8(const unsigned char* bytes, std::size_t available, char32_t& value, bool surrogates) noexcept
{
    // The lead byte gives the length and, where the shortest form, the
    // surrogates or U+10FFFF leave part of the range out, the second byte's
    // bounds; every later byte lies in 80 to BF.
    const unsigned lead = bytes[0];
    std::size_t length;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    char32_t decoded;
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        decoded = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        decoded = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // overlong forms
        } else if (lead == 0xED && !surrogates) {
            high = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        decoded = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90; // overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F; // beyond U+10FFFF
        }
    } else {
        return 0;
    }
    if (available < length) {
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned byte = bytes[i];
        if (byte < low || byte > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
        decoded = (decoded << 6) | (byte & 0x3F);
    }
    value = decoded;
    return static_cast<std::ptrdiff_t>(length);
}

bool widenUtf8(const char* text, wchar_t* out) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t length = std::strlen(text);
    bool whole = true;
    for (std::size_t at = 0; at < length;) {
        char32_t value = 0;
        const std::ptrdiff_t used = decodeUtf8(bytes + at, length - at, value);
        if (used <= 0) {
            *out++ = static_cast<wchar_t>(0xDC00 + bytes[at++]);
            whole = false;
            continue;
        }
        at += static_cast<std::size_t>(used);
        if (sizeof(wchar_t) == 2 && value > 0xFFFF) {
            *out++ = static_cast<wchar_t>(platform::highSurrogateOf(value));
            *out++ = static_cast<wchar_t>(platform::lowSurrogateOf(value));
        } else {
            *out++ = static_cast<wchar_t>(value);
        }
    }
    *out = L'\0';
    return whole;
}

} // namespace tokenfile::stream
