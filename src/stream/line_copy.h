#pragma once
// getLine's copy of the buffered bytes that are characters of their own
// value: the plain and SSE2 copies, inline for the hot path, and the choice of
// the AVX2 and AVX-512 ones (line_copy_avx2.cpp, line_copy_avx512.cpp) by the
// level in use.
//
// Each copy takes the bytes at `in` to characters, at most `count`, stopping
// after a line feed and, when `decodes`, before a byte from 0x80 on; each
// returns the count copied. getLineUtf8's copy (copyBytes) takes them as
// bytes, by the plain copy.

#include "platform/cpu_features.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace tokenfile::stream {

constexpr std::uint64_t eachByte(unsigned char value) noexcept
{
    return 0x0101010101010101ULL * value;
}

// Marks (with its top bit) each of the eight bytes of `word` that ends the
// copy: a line feed, or a byte with a bit of `highBits` set (one to decode).
// Marks above the lowest one can be false; the lowest is always right.
inline std::uint64_t copyStops(std::uint64_t word, std::uint64_t highBits) noexcept
{
    const std::uint64_t feeds = word ^ eachByte('\n');
    const std::uint64_t zeroByte = (feeds - eachByte(0x01)) & ~feeds & eachByte(0x80);
    return zeroByte | (word & highBits);
}

#if defined(TOKENFILE_SSE2)
// Eight or sixteen bytes, zero-extended to 16-bit units, to characters.
inline void storeUnits(wchar_t* out, __m128i units) noexcept
{
    if constexpr (sizeof(wchar_t) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
    } else {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(units, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(units, zero));
    }
}

// The sixteen bytes of `bytes` to characters.
inline void widenSixteen(wchar_t* out, __m128i bytes) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    storeUnits(out, _mm_unpacklo_epi8(bytes, zero));
    storeUnits(out + 8, _mm_unpackhi_epi8(bytes, zero));
}

inline void widenFour(wchar_t* out, const unsigned char* in) noexcept
{
    int four;
    std::memcpy(&four, in, sizeof four);
    const __m128i units = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    if constexpr (sizeof(wchar_t) == 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), units);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(units, _mm_setzero_si128()));
    }
}
#endif

// Eight bytes as they are, for getLineUtf8.
inline void widenEight(char* out, const unsigned char* in) noexcept
{
    std::memcpy(out, in, 8);
}

inline void widenEight(wchar_t* out, const unsigned char* in) noexcept
{
#if defined(TOKENFILE_SSE2)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    storeUnits(out, _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = static_cast<wchar_t>(in[i]);
    }
#endif
}

#if defined(TOKENFILE_SSE2)
// The first `count` (at most 16) bytes at `in` to characters, without a
// store past them: two overlapping stores instead of a loop whose end the
// processor cannot foresee.
inline void widenFew(wchar_t* out, const unsigned char* in, std::size_t count) noexcept
{
    if (count >= 8) {
        widenEight(out, in);
        widenEight(out + count - 8, in + count - 8);
    } else if (count >= 4) {
        widenFour(out, in);
        widenFour(out + count - 4, in + count - 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<wchar_t>(in[i]);
        }
    }
}
#endif

// The plain copy, and the wider ones' last part where their step no longer
// fits: the bytes from `done` on eight at a time, then one by one.
template <typename Unit>
inline std::size_t copyWords(Unit* out, const unsigned char* in, std::size_t done, std::size_t count,
                             bool decodes) noexcept
{
    const std::uint64_t highBits = decodes ? eachByte(0x80) : 0;
    for (; done + 8 <= count; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + done, sizeof word);
        const std::uint64_t stops = copyStops(word, highBits);
        if (stops == 0) {
            widenEight(out + done, in + done);
            continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
            // The lowest mark is the first byte in memory that ends the copy.
            std::size_t end = done + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
            if (in[end] == '\n') {
                ++end;
            }
            for (; done < end; ++done) {
                out[done] = static_cast<Unit>(in[done]);
            }
            return done;
        }
        break;
    }
    for (; done < count; ++done) {
        const unsigned char byte = in[done];
        if (decodes && byte >= 0x80) {
            break;
        }
        out[done] = static_cast<Unit>(byte);
        if (byte == '\n') {
            return done + 1;
        }
    }
    return done;
}

#if defined(TOKENFILE_SSE2)
// Sixteen bytes at a time while none of them is a line feed or a byte to
// decode.
[[gnu::always_inline]] inline std::size_t copySse2(wchar_t* out, const unsigned char* in, std::size_t count,
                                                   bool decodes) noexcept
{
    const __m128i feed = _mm_set1_epi8('\n');
    const unsigned highBits = decodes ? 0xFFFF : 0;
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))
            | (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & highBits);
        if (stops != 0) {
            std::size_t end = done + static_cast<std::size_t>(std::countr_zero(stops));
            if (in[end] == '\n') {
                ++end;
            }
            widenFew(out + done, in + done, end - done);
            return end;
        }
        widenSixteen(out + done, bytes);
    }
    return copyWords(out, in, done, count, decodes);
}
#endif

#if defined(TOKENFILE_WIDE_PATHS)
// Thirty-two bytes a step with AVX2.
TOKENFILE_TARGET_AVX2 std::size_t copyAvx2(wchar_t* out, const unsigned char* in, std::size_t count,
                                           bool decodes) noexcept;
// Sixty-four bytes a step with AVX-512.
TOKENFILE_TARGET_AVX512 std::size_t copyAvx512(wchar_t* out, const unsigned char* in, std::size_t count,
                                               bool decodes) noexcept;
#endif

// The copy of the level in use.
[[gnu::always_inline]] inline std::size_t copyLine(wchar_t* out, const unsigned char* in, std::size_t count,
                                                   bool decodes) noexcept
{
#if defined(TOKENFILE_WIDE_PATHS)
    if (platform::levelNow == platform::cpuLevel::avx512) {
        return copyAvx512(out, in, count, decodes);
    }
    if (platform::levelNow == platform::cpuLevel::avx2) {
        return copyAvx2(out, in, count, decodes);
    }
#endif
#if defined(TOKENFILE_SSE2)
    return copySse2(out, in, count, decodes);
#else
    return copyWords(out, in, 0, count, decodes);
#endif
}

// getLineUtf8's copy: the ASCII bytes at `in` as they are, at most
// `count`, stopping after a line feed and before any other byte, which is
// decoded (and, from latin-1, takes two bytes); the count copied.
[[gnu::always_inline]] inline std::size_t copyBytes(char* out, const unsigned char* in, std::size_t count) noexcept
{
    return copyWords(out, in, 0, count, true);
}

} // namespace tokenfile::stream
