// The C library's calls that both platforms make alike: the multibyte
// conversion.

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

} // namespace tokenfile::platform
