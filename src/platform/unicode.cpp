// Wide text as the bytes of the system's names and files.

#include "platform/unicode.h"

namespace tokenfile::platform {

bool appendUtf8(std::string& out, const wchar_t* text)
{
    for (; *text != L'\0'; ++text) {
        auto c = static_cast<char32_t>(*text);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00); // an escaped byte
            continue;
        }
        if (isSurrogate(c) || c > 0x10FFFF) {
            return false;
        }
        unsigned char form[4];
        out.append(reinterpret_cast<const char*>(form), putUtf8(form, c));
    }
    return true;
}

} // namespace tokenfile::platform
