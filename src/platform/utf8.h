#pragma once
// UTF-8 encoding of wide text, for the places where POSIX wants bytes: file
// names and the trace file.

#include <cwchar>
#include <string>

namespace tokenfile::platform {

// Appends the UTF-8 form of `text` to `out`. False when `text` holds a value
// that is no Unicode scalar value (a surrogate, or beyond U+10FFFF).
bool appendUtf8(std::string& out, const wchar_t* text);

} // namespace tokenfile::platform
