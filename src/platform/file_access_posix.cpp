// POSIX: names are bytes (UTF-8, and raw bytes escaped as lone surrogates); text mode is binary mode.

#include "platform/file_access.h"
#include "platform/unicode.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tokenfile::platform {

namespace {

// A name of ASCII characters that fits `bytes` (NUL included), copied into
// it; false for any other, which takes the UTF-8 encoder. Most names are
// short and ASCII, and this spares their open an allocation.
bool copyAsciiName(const wchar_t* name, char* bytes, std::size_t room) noexcept
{
    for (std::size_t i = 0; i < room; ++i) {
        const wchar_t c = name[i];
        if (static_cast<std::uint32_t>(c) >= 0x80) {
            return false;
        }
        bytes[i] = static_cast<char>(c);
        if (c == L'\0') {
            return true;
        }
    }
    return false;
}

// The errno of the calling thread's last failed open, 0 after a success.
thread_local int openFailure = 0;

systemFile failedOpen(int reason) noexcept
{
    openFailure = reason;
    return {};
}

std::ptrdiff_t readPosix(std::intptr_t handle, unsigned char* buffer, std::size_t size) noexcept
{
    return ::read(static_cast<int>(handle), buffer, size);
}

unsigned char* mapPages(std::size_t size) noexcept
{
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : static_cast<unsigned char*>(pages);
}

void unmapPages(unsigned char* pages, std::size_t size) noexcept
{
    ::munmap(pages, size);
}

} // namespace

systemCalls systemCall = {&readPosix, &mapPages, &unmapPages};

systemFile openForReading(const wchar_t* name, const char* bytes) noexcept
{
    openFailure = 0;
    try {
        char ascii[256];
        std::string path;
        if (bytes == nullptr) {
            bytes = ascii;
            if (!copyAsciiName(name, ascii, sizeof ascii)) {
                if (!appendUtf8(path, name)) {
                    // A name that no bytes stand for.
                    return failedOpen(EILSEQ);
                }
                bytes = path.c_str();
            }
        }
        // A plain blocking open, as fopen(name, "r") makes: on a FIFO it
        // waits for a writer, so that reads then wait for its data and the
        // end comes when it closes. O_NOCTTY keeps a terminal from becoming
        // the host's controlling one; a directory opens at once, to be refused.
        // A signal that ends the wait fails the open with EINTR, as it fails
        // fopen's; a handler that restarts calls keeps it waiting.
        const int fd = ::open(bytes, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return failedOpen(errno);
        }
        // The one call that tells a directory from a file also gives the
        // size of a regular file, by which the stream sizes its block.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
            ::close(fd);
            return failedOpen(reason);
        }
        systemFile file{fd};
        if (S_ISREG(info.st_mode)) {
            file.size = static_cast<std::int64_t>(info.st_size);
        }
        return file;
    } catch (...) {
        return failedOpen(ENOMEM);
    }
}

bool namesAreText() noexcept
{
    return false;
}

void leaveOpenFailureReason(failureReason reason) noexcept
{
    const int kept = openFailure;
    openFailure = 0;
    switch (reason) {
    case failureReason::badArgument: errno = EINVAL; return;
    case failureReason::badName: errno = EILSEQ; return;
    case failureReason::system: break;
    }
    errno = kept != 0 ? kept : ENOMEM;
}

std::ptrdiff_t readTextBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    const std::ptrdiff_t got = systemCall.read(file.handle, buffer, size);
    if (got >= 0) {
        return got;
    }
    return errno == EINTR ? interruptedRead : -1;
}

std::ptrdiff_t readRawBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    return readTextBytes(file, buffer, size);
}

// Text mode is binary mode: nothing is held back, no byte ends the text.
std::size_t resumeText(systemFile&, unsigned char*, std::size_t) noexcept
{
    return 0;
}

textKept applyTextMode(systemFile&, unsigned char*, std::size_t count, bool) noexcept
{
    return {count, false};
}

void leaveReadInterrupted() noexcept
{
    errno = EINTR;
}

void closeSystemFile(systemFile& file) noexcept
{
    ::close(static_cast<int>(file.handle));
}

unsigned char* reservePages(std::size_t size) noexcept
{
    return systemCall.reservePages(size);
}

void releasePages(unsigned char* pages, std::size_t size) noexcept
{
    systemCall.releasePages(pages, size);
}

void appendText(const wchar_t* name, const wchar_t* text) noexcept
{
    try {
        std::string path;
        std::string bytes;
        if (!appendUtf8(path, name)) {
            return;
        }
        appendUtf8(bytes, text);
        std::FILE* file = std::fopen(path.c_str(), "a");
        if (file == nullptr) {
            return;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    } catch (...) {
    }
}

} // namespace tokenfile::platform
