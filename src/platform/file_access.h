#pragma once
// Opening, reading and closing files by wide name: what differs between POSIX
// and Windows in getting at a file's bytes.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::platform {

inline constexpr std::intptr_t noFile = -1;

// Opens a file for reading in text mode by its wide name; noFile when it
// cannot be opened or is a directory.
std::intptr_t openForReading(const wchar_t* name) noexcept;

// Reads up to `size` bytes of the text: the count read, 0 at the end of the
// file, -1 on a read error.
std::ptrdiff_t readBytes(std::intptr_t file, unsigned char* buffer, std::size_t size) noexcept;

void closeFile(std::intptr_t file) noexcept;

// Appends `text` to the file `name` (created if missing), opened in text mode
// and closed again. Failures are silent.
void appendText(const wchar_t* name, const wchar_t* text) noexcept;

} // namespace tokenfile::platform
