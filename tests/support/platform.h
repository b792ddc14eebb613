#pragma once
// What a test needs to know about the platform it runs on.

namespace tokenfile::testing {

#ifdef _WIN32
inline constexpr bool onWindows = true;
#else
inline constexpr bool onWindows = false;
#endif

} // namespace tokenfile::testing
