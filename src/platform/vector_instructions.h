#pragma once
// The instructions of the wider paths (AVX2, AVX-512): the processor's own,
// or, in the tests' emulated build (TOKENFILE_EMULATED_VECTORS, see
// cpu_features.h), SIMDe's portable versions under the same names, so that
// a machine without those instructions still runs the kernels.

#include "platform/cpu_features.h"

#if defined(TOKENFILE_WIDE_PATHS)
#if defined(TOKENFILE_EMULATED_VECTORS)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include <cstring>

// What this SIMDe lacks of the kernels' instructions (the mask types'
// names, a few masked widenings, loads and stores, and the bit
// instructions beside them), element by element.
#define __mmask8 simde__mmask8
#define __mmask16 simde__mmask16
#define __mmask32 simde__mmask32
#define __mmask64 simde__mmask64

namespace tokenfile::platform::emulated {

template <class Element, class Vector, class Source, std::size_t count>
Vector widened(std::uint64_t keep, Source source) noexcept
{
    unsigned char bytes[sizeof(Source)];
    std::memcpy(bytes, &source, sizeof bytes);
    Element out[count];
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = (keep >> i & 1) != 0 ? static_cast<Element>(bytes[i]) : Element{0};
    }
    Vector vector;
    std::memcpy(&vector, out, sizeof vector);
    return vector;
}

template <class Element, class Vector>
void maskedStore(void* to, std::uint64_t keep, Vector vector) noexcept
{
    Element in[sizeof(Vector) / sizeof(Element)];
    std::memcpy(in, &vector, sizeof in);
    for (std::size_t i = 0; i < sizeof(Vector) / sizeof(Element); ++i) {
        if ((keep >> i & 1) != 0) {
            std::memcpy(static_cast<unsigned char*>(to) + i * sizeof(Element), &in[i], sizeof(Element));
        }
    }
}

// Reads only the bytes whose bit is set, as the instruction does.
inline simde__m512i maskedLoadBytes(std::uint64_t keep, const void* from) noexcept
{
    unsigned char bytes[64] = {};
    for (std::size_t i = 0; i < 64; ++i) {
        if ((keep >> i & 1) != 0) {
            bytes[i] = static_cast<const unsigned char*>(from)[i];
        }
    }
    simde__m512i vector;
    std::memcpy(&vector, bytes, sizeof vector);
    return vector;
}

// SIMDe 0.7.4's test of a 128-bit half is true when either 64-bit lane
// of the product is zero, not both.
inline int testz(simde__m256i a, simde__m256i b) noexcept
{
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] & y[0]) | (x[1] & y[1]) | (x[2] & y[2]) | (x[3] & y[3])) == 0;
}

inline std::uint64_t bzhi(std::uint64_t value, unsigned index) noexcept
{
    return index >= 64 ? value : value & ((std::uint64_t{1} << index) - 1);
}

inline std::uint64_t blsmsk(std::uint64_t value) noexcept
{
    return value ^ (value - 1);
}

} // namespace tokenfile::platform::emulated

#define TOKENFILE_EMULATED ::tokenfile::platform::emulated
#define _mm512_maskz_cvtepu8_epi16(keep, a)                                                                            \
    (TOKENFILE_EMULATED::widened<std::uint16_t, simde__m512i, simde__m256i, 32>(keep, a))
#define _mm512_maskz_cvtepu8_epi32(keep, a)                                                                            \
    (TOKENFILE_EMULATED::widened<std::uint32_t, simde__m512i, simde__m128i, 16>(keep, a))
#define _mm256_maskz_cvtepu8_epi16(keep, a)                                                                            \
    (TOKENFILE_EMULATED::widened<std::uint16_t, simde__m256i, simde__m128i, 16>(keep, a))
#define _mm256_maskz_cvtepu8_epi32(keep, a)                                                                            \
    (TOKENFILE_EMULATED::widened<std::uint32_t, simde__m256i, simde__m128i, 8>(keep, a))
#define _mm256_mask_storeu_epi16(to, keep, a) TOKENFILE_EMULATED::maskedStore<std::uint16_t>(to, keep, a)
#define _mm256_mask_storeu_epi32(to, keep, a) TOKENFILE_EMULATED::maskedStore<std::uint32_t>(to, keep, a)
#define _mm512_maskz_loadu_epi8(keep, from) TOKENFILE_EMULATED::maskedLoadBytes(keep, from)
#undef _mm256_testz_si256
#define _mm256_testz_si256(a, b) TOKENFILE_EMULATED::testz(a, b)
#define _bzhi_u64(value, index) TOKENFILE_EMULATED::bzhi(value, index)
#define _blsmsk_u64(value) TOKENFILE_EMULATED::blsmsk(value)
#define _mm_popcnt_u64(value) static_cast<long long>(std::popcount(static_cast<std::uint64_t>(value)))
#else
#include <immintrin.h>
#endif
#endif
