// The C library's calls that both platforms make alike: the multibyte
// conversion and the value of a non-ASCII digit.

#include "platform/c_library.h"

#include <cwchar>

namespace tokenfile::platform {

std::ptrdiff_t decodeByLocale(const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                              char32_t& value) noexcept
{
    wchar_t wide = 0;
    std::mbstate_t next = state;
    const std::size_t used = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes), available, &next);
    if (used == static_cast<std::size_t>(-2)) {
        return -1;
    }
    if (used == static_cast<std::size_t>(-1)) {
        return 0;
    }
    state = next;
    value = static_cast<char32_t>(wide);
    // A null character is one byte.
    return used == 0 ? 1 : static_cast<std::ptrdiff_t>(used);
}

int digitValue(wint_t c) noexcept
{
    // Ask the conversion itself, so that the digits it takes are exactly the
    // platform's.
    const wchar_t text[2] = {static_cast<wchar_t>(c), L'\0'};
    wchar_t* end = nullptr;
    long value = std::wcstol(text, &end, 10);
    return end == text + 1 ? static_cast<int>(value) : -1;
}

} // namespace tokenfile::platform
