#pragma once
// What a test needs to know about the platform it runs on.

#include <string>

namespace tokenfile::testing {

#ifdef _WIN32
inline constexpr bool onWindows = true;
#else
inline constexpr bool onWindows = false;
#endif

// `lines` as a file written in text mode holds them: on Windows each line
// ends with CR LF.
inline std::string textMode(std::string lines)
{
    if constexpr (onWindows) {
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2)) {
            lines.insert(at, 1, '\r');
        }
    }
    return lines;
}

} // namespace tokenfile::testing
