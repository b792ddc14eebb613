// Windows: files are opened by wide name with the system's own calls and read
// in large binary blocks, which text mode (text_mode_windows.cpp) then
// translates. The runtime's stream table is left to the host.

#include "platform/file_access.h"
#include "platform/text_mode_windows.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace tokenfile::platform {

namespace {

// The GetLastError() of the calling thread's last failed open, 0 after a
// success.
thread_local DWORD openFailure = 0;

HANDLE systemHandle(const systemFile& file) noexcept
{
    return reinterpret_cast<HANDLE>(file.handle);
}

// One ReadFile of up to `size` bytes: the count, 0 at the end, -1 on failure.
std::ptrdiff_t readWindows(std::intptr_t handle, unsigned char* buffer, std::size_t size) noexcept
{
    DWORD got = 0;
    if (::ReadFile(reinterpret_cast<HANDLE>(handle), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return static_cast<std::ptrdiff_t>(got);
    }
    // A pipe whose writer has gone is at its end, as the C runtime sees it.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

unsigned char* virtualPages(std::size_t size) noexcept
{
    return static_cast<unsigned char*>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void freeVirtualPages(unsigned char* pages, std::size_t) noexcept
{
    ::VirtualFree(pages, 0, MEM_RELEASE);
}

std::ptrdiff_t readSystem(const systemFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    return systemCall.read(file.handle, buffer, size);
}

} // namespace

systemCalls systemCall = {&readWindows, &virtualPages, &freeVirtualPages};

// The boundary has converted a name given as UTF-8 into `name`.
systemFile openForReading(const wchar_t* name, const char*) noexcept
{
    // What the C runtime's _wfopen(name, L"r") asks for: read access, others
    // may read and write meanwhile, the file must exist. Without backup
    // semantics a directory does not open (the system says access denied).
    HANDLE handle = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        openFailure = ::GetLastError();
        return {};
    }
    openFailure = 0;
    return systemFile{reinterpret_cast<std::intptr_t>(handle)};
}

bool namesAreText() noexcept
{
    return true;
}

std::int64_t fileSize(const systemFile& file) noexcept
{
    // Pipes and devices keep the size unknown. GetFileInformationByHandle()
    // would tell the size too, but it also asks for the volume's serial
    // number, which under Wine is a request to another process: 130 us a
    // call against about 2 for these two, paid by every open of a file
    // larger than the first block.
    const HANDLE handle = systemHandle(file);
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
        return -1;
    }
    return static_cast<std::int64_t>(size.QuadPart);
}

void leaveOpenFailureReason(failureReason reason) noexcept
{
    const DWORD kept = openFailure;
    openFailure = 0;
    switch (reason) {
    case failureReason::badArgument: ::SetLastError(ERROR_INVALID_PARAMETER); return;
    case failureReason::badName: ::SetLastError(ERROR_NO_UNICODE_TRANSLATION); return;
    case failureReason::system: break;
    }
    ::SetLastError(kept != 0 ? kept : ERROR_NOT_ENOUGH_MEMORY);
}

std::ptrdiff_t readTextBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    if (size == 1) {
        // Room for a held CR and the byte that decides it.
        unsigned char pair[2];
        const std::ptrdiff_t got = readTextBytes(file, pair, 2);
        if (got <= 0) {
            return got;
        }
        buffer[0] = pair[0];
        if (got == 2) {
            // A CR is held only when a single byte came out, so the place is
            // free; the byte passes the translation unchanged next time.
            file.held = pair[1];
        }
        return 1;
    }
    while (!file.ended && size != 0) {
        std::size_t count = 0;
        if (file.held >= 0) {
            buffer[count++] = static_cast<unsigned char>(file.held);
            file.held = -1;
        }
        const std::ptrdiff_t got = readSystem(file, buffer + count, size - count);
        if (got < 0) {
            return -1;
        }
        const bool atEnd = got == 0;
        count = toText(file, buffer, count + static_cast<std::size_t>(got), atEnd);
        // Nothing is handed out only when a lone CR waits for its successor.
        if (count != 0 || atEnd || file.ended) {
            return static_cast<std::ptrdiff_t>(count);
        }
    }
    return 0;
}

std::ptrdiff_t readRawBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    return file.ended ? 0 : readSystem(file, buffer, size);
}

std::size_t resumeText(systemFile& file, unsigned char* out, std::size_t room) noexcept
{
    if (file.held < 0 || room == 0) {
        return 0;
    }
    out[0] = static_cast<unsigned char>(file.held);
    file.held = -1;
    return 1;
}

textKept applyTextMode(systemFile& file, unsigned char* text, std::size_t count, bool textEnds) noexcept
{
    const std::size_t kept = toText(file, text, count, textEnds);
    return {kept, file.ended};
}

// No read is interrupted on Windows.
void leaveReadInterrupted() noexcept {}

void closeSystemFile(systemFile& file) noexcept
{
    ::CloseHandle(systemHandle(file));
    file.handle = noFile;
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
    std::FILE* file = ::_wfopen(name, L"a");
    if (file == nullptr) {
        return;
    }
    std::fputws(text, file);
    std::fclose(file);
}

} // namespace tokenfile::platform
