#pragma once
// The few file and locale routines that differ between POSIX and Windows.
// Everything above this header is the same on both.

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tokenfile::platform {

inline constexpr std::intptr_t noFile = -1;

// Opens a file for reading in text mode by its wide name; noFile when it
// cannot be opened or is a directory.
std::intptr_t openForReading(const wchar_t* name) noexcept;

// Reads up to `size` bytes: the count read, 0 at the end of the file, -1 on
// a read error.
std::ptrdiff_t readBytes(std::intptr_t file, unsigned char* buffer, std::size_t size) noexcept;

void closeFile(std::intptr_t file) noexcept;

enum class charset {
    utf8,   // decode UTF-8 ourselves
    bytes,  // every byte is the character of the same value
    locale, // the C library's multibyte conversion under the current locale
};

// How a stream opened now should decode the bytes it reads.
charset streamCharset() noexcept;

// The value that the C library's integer conversion gives the non-ASCII digit
// `c`, or -1 when the conversion does not take it.
int digitValue(wint_t c) noexcept;

// strtod in the "C" locale, for the rare tokens that the fast conversion
// reports as out of range.
double convertInCLocale(const char* text) noexcept;

// Appends `text` to the file `name` (created if missing), opened in text mode
// and closed again. Failures are silent.
void appendText(const wchar_t* name, const wchar_t* text) noexcept;

} // namespace tokenfile::platform
