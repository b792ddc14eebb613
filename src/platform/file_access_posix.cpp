// POSIX: names are bytes (UTF-8, and raw bytes escaped as lone surrogates); text mode is binary mode.

#include "platform/file_access.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tokenfile::platform {

namespace {

// The errno of the calling thread's last failed open, 0 after a success.
thread_local int openFailure = 0;

textFile failedOpen(int reason) noexcept
{
    openFailure = reason;
    return {};
}

} // namespace

textFile openForReading(const wchar_t* name) noexcept
{
    openFailure = 0;
    try {
        std::string path;
        if (!appendUtf8(path, name)) {
            // A name that no bytes stand for.
            return failedOpen(EILSEQ);
        }
        // A plain blocking open, as fopen(name, "r") makes: on a FIFO it
        // waits for a writer, so that reads then wait for its data and the
        // end comes when it closes. O_NOCTTY keeps a terminal from becoming
        // the host's controlling one; a directory opens at once, to be refused.
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return failedOpen(errno);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
            ::close(fd);
            return failedOpen(reason);
        }
        return {fd};
    } catch (...) {
        return failedOpen(ENOMEM);
    }
}

void leaveOpenFailureReason(bool badArgument) noexcept
{
    const int reason = openFailure;
    openFailure = 0;
    errno = badArgument ? EINVAL : reason != 0 ? reason : ENOMEM;
}

std::ptrdiff_t readBytes(textFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    for (;;) {
        ssize_t got = ::read(static_cast<int>(file.handle), buffer, size);
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void closeFile(textFile& file) noexcept
{
    ::close(static_cast<int>(file.handle));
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
