// POSIX: the decoding follows the locale's codeset.

#include "platform/c_library.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace tokenfile::platform {

localeCharset streamCharset() noexcept
{
    // The plain C locale would stop at the first byte above 0x7F; UTF-8 is
    // what such files hold in practice.
    const char* name = nl_langinfo(CODESET);
    if (name == nullptr || std::strcmp(name, "UTF-8") == 0 || std::strcmp(name, "ANSI_X3.4-1968") == 0) {
        return localeCharset::utf8;
    }
    return localeCharset::multibyte;
}

double strtodInCLocale(const char* text) noexcept
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) {
        return std::strtod(text, nullptr);
    }
    return strtod_l(text, nullptr, cLocale);
}

} // namespace tokenfile::platform
