#pragma once
// Opening, reading and closing files by wide name: what differs between POSIX
// and Windows in getting at a file's bytes.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::platform {

inline constexpr std::intptr_t noFile = -1;

// A file open for reading: the system's handle, and what text mode carries
// from one read to the next where it changes the bytes (Windows).
struct textFile {
    std::intptr_t handle = noFile;
    // A byte already taken from the file but not yet handed out: the CR that
    // ended a read, until the next byte shows whether it starts a CR LF.
    int held = -1;
    // A Ctrl-Z ended the text; nothing more is read.
    bool ended = false;
};

// Opens a file for reading in text mode by its wide name; a handle of noFile
// when it cannot be opened or is a directory. A failure keeps the system's
// reason for the calling thread, for leaveOpenFailureReason().
textFile openForReading(const wchar_t* name) noexcept;

// Leaves the reason why the calling thread's open failed where the platform
// keeps it (errno on POSIX, GetLastError() on Windows), for the host to find
// after the call. The work done after the failure (the message, the trace)
// may change what the system holds, so openForReading keeps it aside. When
// the file itself opened (the record could not be made) the reason is the
// system's out-of-memory code; with `badArgument` (the call had nowhere to
// write the handle) its invalid-argument code.
void leaveOpenFailureReason(bool badArgument) noexcept;

// Reads up to `size` bytes of the text: the count read, 0 at the end of the
// file, -1 on a read error.
std::ptrdiff_t readBytes(textFile& file, unsigned char* buffer, std::size_t size) noexcept;

void closeFile(textFile& file) noexcept;

// Appends `text` to the file `name` (created if missing), opened in text mode
// and closed again. Failures are silent.
void appendText(const wchar_t* name, const wchar_t* text) noexcept;

} // namespace tokenfile::platform
