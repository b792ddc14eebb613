// Windows: the C runtime opens by wide name and its text mode turns CR LF
// into LF and stops at Ctrl-Z, so the bytes read are already the text's.

#include "platform/file_access.h"

#include <cstdio>
#include <cwchar>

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
