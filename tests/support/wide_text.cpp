// UTF-8 to the platform's wide text, for the tests' own strings.
#include "support/wide_text.h"

namespace tokenfile::testing {

// Converts between UTF-8 and wide or UTF-16 text by bit arithmetic, without checking that the
// input is well formed. Decoding builds one code point at a time and splits it into surrogates
// where wchar_t has two bytes. The opposite direction joins surrogate pairs first, then passes
// each code point to utf8Of, the one place where UTF-8 bytes are made.
std::wstring wideFromUtf8(std::string_view text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        // The second bound keeps a sequence cut short by the end of the text from reading past it.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        if (sizeof(wchar_t) == 2 && value > 0xFFFF) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            value -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (value >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(value);
        }
    }
    return wide;
}

std::string utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogates are not excluded here: 0xD800 becomes ED A0 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

namespace {

// UTF-16 units as UTF-8: a high surrogate with a unit after it is a pair.
template <typename Unit>
std::string utf8FromUnits(std::basic_string_view<Unit> text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto c = static_cast<char32_t>(text[at]);
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size()) {
            // The increment consumes the second unit, so it is not written again by the next pass.
            // D83D DE00 gives back 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++at]) - 0xDC00);
        }
        out += utf8Of(c);
    }
    return out;
}

} // namespace

std::string utf8FromUtf16(std::u16string_view text)
{
    return utf8FromUnits(text);
}

std::string utf8FromWide(std::wstring_view text)
{
    // With a four-byte wchar_t each element is already a whole code point, so surrogate values are
    // encoded singly and not joined.
    if constexpr (sizeof(wchar_t) == 2) {
        return utf8FromUnits(text);
    } else {
        std::string out;
        for (const wchar_t c : text) {
            out += utf8Of(static_cast<char32_t>(c));
        }
        return out;
    }
}

} // namespace tokenfile::testing
