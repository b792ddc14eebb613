// The C library's wide stream, as the reference that the block stream is held against.

#include "support/c_stream.h"

#include <new>
#include <string>

#if !defined(_WIN32)
#include "platform/unicode.h"
#endif

namespace tokenfile::testing {

std::unique_ptr<cStream> cStream::open(const wchar_t* name) noexcept
{
    std::FILE* file = nullptr;
#if defined(_WIN32)
    file = ::_wfopen(name, L"r");
#else
    try {
        std::string path;
        if (platform::appendUtf8(path, name)) {
            file = std::fopen(path.c_str(), "r");
        }
    } catch (...) {
        file = nullptr;
    }
#endif
    if (file == nullptr) {
        return nullptr;
    }
    std::unique_ptr<cStream> stream(new (std::nothrow) cStream(file));
    if (!stream) {
        std::fclose(file);
    }
    return stream;
}

cStream::~cStream()
{
    std::fclose(m_File);
}

bool cStream::getLine(wchar_t* buffer, int32_t size) noexcept
{
    // Some runtimes fail fgetws with a size of 1 instead of giving an empty
    // text.
    if (size == 1) {
        buffer[0] = L'\0';
        return true;
    }
    return std::fgetws(buffer, size, m_File) != nullptr;
}

} // namespace tokenfile::testing
