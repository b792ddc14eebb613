#pragma once
// Well-formed UTF-8 as the platform's wide text, for fixture names and texts.

#include <string>
#include <string_view>

namespace tokenfile::testing {

// UTF-16 on Windows, UTF-32 elsewhere. The input is trusted: the tests write
// it.
std::wstring wideFromUtf8(std::string_view text);

} // namespace tokenfile::testing
