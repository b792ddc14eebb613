#pragma once
// Windows' text mode over the bytes that ReadFile gives, for the file access.

#include "platform/file_access.h"

#include <cstddef>

namespace tokenfile::platform {

// Text mode over `text[0, count)`, in place: each CR that a LF follows is
// dropped, a Ctrl-Z ends the text there, and a CR at the very end is held
// back for the next read unless the text ends with it. The count kept. One
// pass of our own: the runtime's memchr may go a byte at a time.
std::size_t toText(systemFile& file, unsigned char* text, std::size_t count, bool textEnds) noexcept;

} // namespace tokenfile::platform
