// POSIX: names are bytes (UTF-8, and raw bytes escaped as lone surrogates); text mode is binary mode.

#include "platform/file_access.h"
#include "platform/cpu_features.h"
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
#include <sys/syscall.h>
#include <unistd.h>

namespace tokenfile::platform {

namespace {

// A name of ASCII characters that fits `bytes` (NUL included), copied into
// it; false for any other, which takes the UTF-8 encoder. Most names are
// short and ASCII, and this spares their open an allocation. Its length
// first, from the C library's fast scan: a character at a time, a path's
// copy took a quarter of an open's own instructions.
bool copyAsciiName(const wchar_t* name, char* bytes, std::size_t room) noexcept
{
    const std::size_t length = std::wcslen(name);
    if (length >= room) {
        return false;
    }
    std::size_t i = 0;
#if defined(TOKENFILE_SSE2)
    static_assert(sizeof(wchar_t) == 4);
    // Four characters a step, each ASCII when no bit above the low seven is
    // set (a test of the bits, not a signed comparison, since wchar_t is
    // signed); packed to bytes, which only ASCII values pass unchanged.
    const __m128i high = _mm_set1_epi32(~0x7F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= length; i += 4) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(units, high), zero)) != 0xFFFF) {
            return false;
        }
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(units, zero), zero);
        const int four = _mm_cvtsi128_si32(packed);
        std::memcpy(bytes + i, &four, sizeof four);
    }
#endif
    // The rest, and the NUL.
    for (; i <= length; ++i) {
        const auto c = static_cast<std::uint32_t>(name[i]);
        if (c >= 0x80) {
            return false;
        }
        bytes[i] = static_cast<char>(c);
    }
    return true;
}

// 0 when the open descriptor `fd` may be read as a file, else why it is
// refused: EISDIR for a directory.
int refusalOf(int fd) noexcept
{
#if defined(__linux__)
    // Listing a directory into no room: on anything but a directory this
    // fails at once with ENOTDIR, touching neither the file nor a FIFO's
    // writer nor a terminal. No open flag refuses a directory, and this is
    // the cheapest call that tells one: a zero-length read (EISDIR) takes
    // longer, and fstat more than twice as long (it also fills the whole
    // stat record, of which a small file's stream needs nothing).
    const int kept = errno;
    if (::syscall(SYS_getdents64, fd, nullptr, 0) < 0 && errno == ENOTDIR) {
        errno = kept;
        return 0;
    }
    errno = kept;
#endif
    // A directory, or a system that does not answer the question above
    // (another kernel, a filter on the call): fstat decides.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? EISDIR : 0;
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
        if (const int reason = refusalOf(fd); reason != 0) {
            ::close(fd);
            return failedOpen(reason);
        }
        return systemFile{fd};
    } catch (...) {
        return failedOpen(ENOMEM);
    }
}

bool namesAreText() noexcept
{
    return false;
}

std::int64_t fileSize(const systemFile& file) noexcept
{
    struct stat info {};
    if (::fstat(static_cast<int>(file.handle), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<std::int64_t>(info.st_size);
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
