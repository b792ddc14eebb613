// The open-and-close race's contenders and its small file.

#include "open_close.h"

#include "bench_platform.h"
#include "runtime_readers.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench {

namespace fs = std::filesystem;

namespace {

// The file is read in one go by the byte readers: room for all of it.
constexpr std::size_t readRoom = 4096;

// The numbers of `text[0, size)` added to `t`, separated by blanks and line
// feeds as in the small file.
void addNumbers(tally& t, const char* text, std::size_t size)
{
    // Parses in place, with no copy and no terminator needed, since from_chars stops at `end`. It
    // skips no blanks itself, hence the test in the loop. An empty text adds nothing.
    const char* p = text;
    const char* const end = text + size;
    while (p != end) {
        if (*p == ' ' || *p == '\n') {
            ++p;
            continue;
        }
        int value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        // A character that starts no number, or a value too large for int, ends the parse; the
        // numbers before it stay in the sum.
        if (error != std::errc()) {
            break;
        }
        t.sum += static_cast<std::uint32_t>(value);
        p = next;
    }
}

#if defined(_WIN32)
int systemOpen(const fs::path& path)
{
    // Binary mode keeps the runtime from translating line ends, so _read() hands over the file's
    // bytes as they are.
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
int systemRead(int file, char* buffer, std::size_t size)
{
    return ::_read(file, buffer, static_cast<unsigned>(size));
}
bool systemIsDirectory(int file)
{
    struct _stat64 info {};
    return ::_fstat64(file, &info) != 0 || (info.st_mode & _S_IFDIR) != 0;
}
void systemClose(int file)
{
    ::_close(file);
}
#else
int systemOpen(const fs::path& path)
{
    // O_CLOEXEC keeps the descriptor from passing to a program started while it is open.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
int systemRead(int file, char* buffer, std::size_t size)
{
    // The cast cannot lose anything here: the callers ask for at most readRoom, 4096 bytes, and an
    // error stays -1.
    return static_cast<int>(::read(file, buffer, size));
}
bool systemIsDirectory(int file)
{
    struct stat info {};
    // A failed fstat() counts as a directory, so systemOpenStatClose() does not count that open.
    return ::fstat(file, &info) != 0 || S_ISDIR(info.st_mode);
}
void systemClose(int file)
{
    ::close(file);
}
#endif

} // namespace

#if defined(_WIN32)
// These names go with the calls in the functions above; a change to one needs the other changed
// too.
const char* const systemOpenName = "_wopen() + _close()";
const char* const systemStatName = "_wopen() + _fstat64() + _close()";
const char* const systemReadName = "_wopen() + _read() + from_chars + _close()";
#else
const char* const systemOpenName = "open() + close()";
const char* const systemStatName = "open() + fstat() + close()";
const char* const systemReadName = "open() + read() + from_chars + close()";
#endif

fs::path makeSmallFile(const fs::path& dir)
{
    // 103 bytes: ten lines of numbers of one to ten digits.
    const fs::path path = dir / "small.txt";
    // Binary, so that a line feed stays one byte on Windows and the byte readers meet no CR. The
    // stream is flushed and closed on return, before the caller can open the file.
    std::ofstream out(path, std::ios::binary);
    // The values reach INT32_MAX, 2147483647, and none exceeds it, so all fit an int. One full
    // read of the 26 numbers adds 3148651316 to a tally's sum.
    static const char* const lines[] = {"7 42 1234\n", "56 1000000\n", "98765 3 11\n", "2147483647\n", "8 64 512\n",
                                        "31 415 92\n", "65536 9 0\n",  "123 45 678\n", "999999999\n",  "5 10 20 4\n"};
    for (const char* line : lines) {
        out << line;
    }
    return path;
}

tally oursOpenClose(const library& api, const fs::path& path)
{
    // Converted once, outside the loop, so that the rounds time the library's calls and not the
    // making of the name.
    const std::wstring name = path.wstring();
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        int32_t handle = -1;
        if (api.open(name.c_str(), &handle) == 1) {
            // The close's own result is added, so the count depends on both calls; a failed open
            // adds nothing.
            t.items += static_cast<std::uint64_t>(api.close(handle));
        }
    }
    return t;
}

tally fopenClose(const fs::path& path)
{
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        if (std::FILE* file = openFile(path, "r")) {
            // An open counts only if its close succeeds as well.
            t.items += std::fclose(file) == 0 ? 1 : 0;
        }
    }
    return t;
}

tally systemOpenClose(const fs::path& path)
{
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        const int file = systemOpen(path);
        // Descriptor 0 is a valid one, so only negative values mean failure.
        if (file >= 0) {
            systemClose(file);
            ++t.items;
        }
    }
    return t;
}

tally systemOpenStatClose(const fs::path& path)
{
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        const int file = systemOpen(path);
        if (file >= 0) {
            // The check comes before the close, while the descriptor is still valid.
            t.items += systemIsDirectory(file) ? 0 : 1;
            systemClose(file);
        }
    }
    return t;
}

tally oursOpenRead(const library& api, const fs::path& path)
{
    const std::wstring name = path.wstring();
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        int32_t handle = -1;
        if (api.open(name.c_str(), &handle) != 1) {
            continue;
        }
        // Reads until getInt gives something other than 1, so each open pays for the whole file
        // and for meeting its end.
        for (int32_t value = 0; api.integer(handle, &value) == 1;) {
            t.sum += static_cast<std::uint32_t>(value);
        }
        t.items += static_cast<std::uint64_t>(api.close(handle));
    }
    return t;
}

tally fwscanfOpenRead(const fs::path& path)
{
    tally t;
    for (int i = 0; i < opensPerRound; ++i) {
        std::FILE* file = openFile(path, "r");
        if (file == nullptr) {
            continue;
        }
        // The same stop rule as in oursOpenRead(), so both sums cover the same numbers when each
        // reads to the end.
        for (int value = 0; runtimeScanInt(file, &value) == 1;) {
            t.sum += static_cast<std::uint32_t>(value);
        }
        t.items += std::fclose(file) == 0 ? 1 : 0;
    }
    return t;
}

tally freadOpenRead(const fs::path& path)
{
    tally t;
    char buffer[readRoom];
    for (int i = 0; i < opensPerRound; ++i) {
        // Binary, as the system's read below: the file has no CR.
        std::FILE* file = openFile(path, "rb");
        if (file == nullptr) {
            continue;
        }
        std::size_t size = 0;
        // `got` starts at 1 only to enter the loop. fread may give less than asked, so the loop
        // goes on until it gives 0: for the small file 103 bytes, then 0. The second condition
        // stops it when the buffer is full.
        for (std::size_t got = 1; got != 0 && size < readRoom;) {
            got = std::fread(buffer + size, 1, readRoom - size, file);
            size += got;
        }
        addNumbers(t, buffer, size);
        t.items += std::fclose(file) == 0 ? 1 : 0;
    }
    return t;
}

tally systemOpenRead(const fs::path& path)
{
    tally t;
    // One buffer serves all the opens; `size` starts again at 0 each time, so bytes left from the
    // round before are never parsed.
    char buffer[readRoom];
    for (int i = 0; i < opensPerRound; ++i) {
        const int file = systemOpen(path);
        if (file < 0) {
            continue;
        }
        std::size_t size = 0;
        for (int got = 1; got > 0 && size < readRoom;) {
            got = systemRead(file, buffer + size, readRoom - size);
            // A failed read gives -1, which would turn into a huge size if added; it counts as 0
            // and ends the loop.
            size += got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        // Parsed while the file is still open, as in freadOpenRead(), so the two differ only in
        // how they open, read and close.
        addNumbers(t, buffer, size);
        systemClose(file);
        ++t.items;
    }
    return t;
}

} // namespace bench
