#pragma once
// Wide formatting with the directives that the library's messages use:
// %ls (a wide string), %d (a 32-bit signed integer) and %%. The same text
// results on every platform, and the bounded form cuts exactly.

#include <cstdarg>
#include <cstddef>
#include <cwchar>
#include <string>

namespace tokenfile {

// Formats into `destination`, keeping the first `limit` characters of the
// text and always writing a terminator after them (room for limit + 1).
// Returns the number of characters kept.
std::size_t formatBounded(wchar_t* destination, std::size_t limit, const wchar_t* format,
                          std::va_list arguments) noexcept;

// Formats the whole text. May throw std::bad_alloc.
std::wstring formatAll(const wchar_t* format, std::va_list arguments);

} // namespace tokenfile
