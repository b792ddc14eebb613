/*
 * Encodes null-terminated wide text as UTF-8, one wchar_t at a time, with the value's range
 * choosing one to four bytes.
 */
#include "platform/utf8.h"

namespace tokenfile::platform {

bool appendUtf8(std::string& out, const wchar_t* text)
{
    for (; *text != L'\0'; ++text) {
        // Where wchar_t is signed, a negative unit becomes a huge value here and ends in the last
        // branch, not among the ASCII ones.
        auto c = static_cast<unsigned long>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                return false;
            }
            // U+20AC gives E2 82 AC: its top 4 bits, then 6 and 6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // `out` keeps what earlier characters appended.
            return false;
        }
    }
    return true;
}

} // namespace tokenfile::platform
