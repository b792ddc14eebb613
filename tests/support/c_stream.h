#pragma once
// The plain C-stream version of inputStream's interface: a FILE* read with
// fgetwc and fgetws. It is the reference that the tests hold the block
// stream against; the library itself does not use it.

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>

namespace tokenfile::testing {

class cStream {
public:
    // Opens `name` for reading in text mode; nullptr when it cannot be opened.
    static std::unique_ptr<cStream> open(const wchar_t* name) noexcept;

    ~cStream();
    cStream(const cStream&) = delete;
    cStream& operator=(const cStream&) = delete;

    wint_t getChar() noexcept { return std::fgetwc(m_File); }
    // As fgetws; requires size >= 1.
    bool getLine(wchar_t* buffer, int32_t size) noexcept;

    bool eof() const noexcept { return std::feof(m_File) != 0; }
    bool error() const noexcept { return std::ferror(m_File) != 0; }
    bool failed() const noexcept { return eof() || error(); }

private:
    explicit cStream(std::FILE* file) noexcept : m_File(file) {}

    std::FILE* m_File;
};

} // namespace tokenfile::testing
