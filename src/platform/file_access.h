#pragma once
// Opening, reading and closing files by wide name: what differs between POSIX
// and Windows in getting at a file's bytes.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::platform {

inline constexpr std::intptr_t noFile = -1;

// A file open for reading: the system's handle, and what text mode carries
// from one read to the next where it changes the bytes (Windows), which is
// text mode's own.
struct systemFile {
    std::intptr_t handle = noFile;
    // A byte already taken from the file but not yet handed out: the CR that
    // ended a read, until the next byte shows whether it starts a CR LF.
    int held = -1;
    // A Ctrl-Z ended the text; nothing more is read.
    bool ended = false;
};

// Opens a file for reading in text mode by its wide name; a handle of noFile
// when it cannot be opened or is a directory. A failure keeps the system's
// reason for the calling thread, for leaveOpenFailureReason(). `bytes`,
// where the host gave the name as bytes (UTF-8 by its word), is that name:
// POSIX opens those bytes as they are, Windows opens `name`, the UTF-16
// that they convert to.
systemFile openForReading(const wchar_t* name, const char* bytes = nullptr) noexcept;

// Whether the system names files by Unicode text (Windows: UTF-16), so that
// a name given as bytes opens only when it is UTF-8; false where names are
// bytes (POSIX), any of which name a file.
bool namesAreText() noexcept;

// The file's size now, where the system keeps one (a regular file on POSIX,
// a file on disk on Windows); -1 when unknown. A hint only: the file may
// grow. Asked only once a file has filled the stream's first block, so that
// a small file's open and reads make no call for it.
std::int64_t fileSize(const systemFile& file) noexcept;

// Why an open failed, for leaveOpenFailureReason().
enum class failureReason {
    system,      // what openForReading() kept: the system's own reason
    badArgument, // the call had nowhere to write the handle
    badName,     // a name given as bytes that is not UTF-8, where names are text
};

// Leaves the reason why the calling thread's open failed where the platform
// keeps it (errno on POSIX, GetLastError() on Windows), for the host to find
// after the call. The work done after the failure (the message, the trace)
// may change what the system holds, so openForReading keeps it aside. When
// the file itself opened (the record could not be made) the reason is the
// system's out-of-memory code; for a bad argument its invalid-argument code,
// for a bad name its code for text that does not convert.
void leaveOpenFailureReason(failureReason reason) noexcept;

// The system's calls that can fail under a stream for reasons outside the
// library (a failing disk, no memory), each made once a refill or an open
// and never on the readers' usual path. They are the system's, unless a
// test of the core library puts its own in their place, to fail where the
// test wants; nothing else changes them (they are no export).
struct systemCalls {
    // Up to `size` bytes of the file behind `handle`: the count, 0 at the
    // end, -1 on failure with the system's reason where it keeps it
    // (errno, GetLastError()).
    std::ptrdiff_t (*read)(std::intptr_t handle, unsigned char* buffer, std::size_t size) noexcept;
    // reservePages() and releasePages() below.
    unsigned char* (*reservePages)(std::size_t size) noexcept;
    void (*releasePages)(unsigned char* pages, std::size_t size) noexcept;
};
extern systemCalls systemCall;

// What a read gives instead of a count when a signal interrupted it before
// it took any byte (POSIX, a handler installed without SA_RESTART): the
// stream decides whether to fail the call or read again.
inline constexpr std::ptrdiff_t interruptedRead = -2;

// Reads up to `size` bytes of the text, through text mode: the count read,
// 0 at the end of the file, -1 on a read error, interruptedRead.
std::ptrdiff_t readTextBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept;

// Reads up to `size` bytes as the file holds them, before text mode: for
// the byte-order mark, and for text that text mode must see decoded
// (UTF-16). The count read, 0 at the end (or once a Ctrl-Z ended the
// text), -1 on a read error, interruptedRead.
std::ptrdiff_t readRawBytes(systemFile& file, unsigned char* buffer, std::size_t size) noexcept;

// Leaves the system's code of an interrupted call where the host finds it
// (errno EINTR on POSIX), after a reading call that an interrupted read
// ended.
void leaveReadInterrupted() noexcept;

// What applyTextMode() kept of a text.
struct textKept {
    std::size_t count;
    bool ended; // a Ctrl-Z ended the text: nothing more is read
};

// Where the next decoded text begins at `out`, with room for `room` bytes:
// puts there what text mode held back at the end of the text before (a CR
// that may start a CR LF), and gives the count put, 0 or 1.
std::size_t resumeText(systemFile& file, unsigned char* out, std::size_t room) noexcept;

// Text mode, as readTextBytes() applies it, over `text[0, count)`, in place:
// text read by readRawBytes() and decoded to UTF-8, after what resumeText()
// put. A CR that ends it is held for the next resumeText() or
// readTextBytes() unless `textEnds`.
textKept applyTextMode(systemFile& file, unsigned char* text, std::size_t count, bool textEnds) noexcept;

void closeSystemFile(systemFile& file) noexcept;

// Memory of `size` bytes, aligned to a page, taken from the system and given
// back to it by releasePages(); nullptr when there is none.
unsigned char* reservePages(std::size_t size) noexcept;
void releasePages(unsigned char* pages, std::size_t size) noexcept;

// Appends `text` to the file `name` (created if missing), opened in text mode
// and closed again. Failures are silent.
void appendText(const wchar_t* name, const wchar_t* text) noexcept;

} // namespace tokenfile::platform
