// Windows: the C runtime opens by wide name and its text mode turns CR LF
// into LF and stops at Ctrl-Z, so the bytes read are already the text's.

#include "platform/raw_file.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace tokenfile::platform {

std::intptr_t openForReading(const wchar_t* name) noexcept
{
    std::FILE* file = ::_wfopen(name, L"r");
    return file == nullptr ? noFile : reinterpret_cast<std::intptr_t>(file);
}

std::ptrdiff_t readBytes(std::intptr_t file, unsigned char* buffer, std::size_t size) noexcept
{
    auto* stream = reinterpret_cast<std::FILE*>(file);
    std::size_t got = std::fread(buffer, 1, size, stream);
    if (got == 0 && std::ferror(stream)) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

void closeFile(std::intptr_t file) noexcept
{
    std::fclose(reinterpret_cast<std::FILE*>(file));
}

charset streamCharset() noexcept
{
    // In the "C" locale the runtime's text-mode fgetwc maps each byte to the
    // character of the same value.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (name == nullptr || std::strcmp(name, "C") == 0) {
        return charset::bytes;
    }
    return charset::locale;
}

double convertInCLocale(const char* text) noexcept
{
    static const _locale_t cLocale = ::_create_locale(LC_ALL, "C");
    if (cLocale == nullptr) {
        return std::strtod(text, nullptr);
    }
    return ::_strtod_l(text, nullptr, cLocale);
}

void appendText(const wchar_t* name, const wchar_t* text) noexcept
{
    std::FILE* file = ::_wfopen(name, L"a");
    if (file == nullptr) {
        return;
    }
    std::fputws(text, file);
    std::fclose(file);
}

} // namespace tokenfile::platform
