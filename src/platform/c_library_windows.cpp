// Windows: the "C" locale maps bytes to characters one to one; any other
// locale decodes through the C runtime.

#include "platform/c_library.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tokenfile::platform {

localeCharset streamCharset() noexcept
{
    // In the "C" locale the runtime's text-mode fgetwc maps each byte to the
    // character of the same value.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (name == nullptr || std::strcmp(name, "C") == 0) {
        return localeCharset::bytes;
    }
    return localeCharset::multibyte;
}

double strtodInCLocale(const char* text) noexcept
{
    static const _locale_t cLocale = ::_create_locale(LC_ALL, "C");
    if (cLocale == nullptr) {
        return std::strtod(text, nullptr);
    }
    return ::_strtod_l(text, nullptr, cLocale);
}

} // namespace tokenfile::platform
