// The processor's level, probed once when the library loads, and the tests'
// way to choose another.

#include "platform/cpu_features.h"

namespace tokenfile::platform {

namespace {

#if defined(TOKENFILE_WIDE_PATHS)
#define TOKENFILE_HAS_FEATURE(name) &&__builtin_cpu_supports(name)
#endif

cpuLevel probe() noexcept
{
#if defined(TOKENFILE_WIDE_PATHS)
    __builtin_cpu_init();
    if (true TOKENFILE_AVX2_FEATURES(TOKENFILE_HAS_FEATURE, TOKENFILE_HAS_FEATURE)) {
        if (true TOKENFILE_AVX512_FEATURES(TOKENFILE_HAS_FEATURE, TOKENFILE_HAS_FEATURE)) {
            return cpuLevel::avx512;
        }
        return cpuLevel::avx2;
    }
#endif
#if defined(TOKENFILE_SSE2)
    return cpuLevel::sse2;
#else
    return cpuLevel::plain;
#endif
}

// A build may cap the level (TOKENFILE_HIGHEST_LEVEL), so that the paths
// of processors without the wider instructions are measured on one with them.
cpuLevel capped(cpuLevel found) noexcept
{
#if defined(TOKENFILE_HIGHEST_LEVEL)
    constexpr cpuLevel highest = cpuLevel::TOKENFILE_HIGHEST_LEVEL;
    return found < highest ? found : highest;
#else
    return found;
#endif
}

const cpuLevel bestFound = capped(probe());

} // namespace

cpuLevel levelNow = bestFound;

cpuLevel bestLevel() noexcept
{
    return bestFound;
}

bool useLevel(cpuLevel level) noexcept
{
    // The plain paths stand alone only where the vector code is compiled out.
#if defined(TOKENFILE_SSE2)
    constexpr cpuLevel lowest = cpuLevel::sse2;
#else
    constexpr cpuLevel lowest = cpuLevel::plain;
#endif
    if (level < lowest || level > bestFound) {
        return false;
    }
    levelNow = level;
    return true;
}

} // namespace tokenfile::platform
