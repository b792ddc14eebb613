// Wide text as the bytes of the system's names and files.

#include "platform/unicode.h"

namespace tokenfile::platform {

bool appendUtf8(std::string& out, const wchar_t* text)
{
    while (*text != L'\0') {
        unsigned char form[4];
        const std::size_t length = putNameBytes(form, takeWideChar(text));
        if (length == 0) {
            return false;
        }
        out.append(reinterpret_cast<const char*>(form), length);
    }
    return true;
}

} // namespace tokenfile::platform
