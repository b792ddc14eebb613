// getLine's line copy with AVX2, compiled for the processors that have it
// and chosen at run time by the level in use (avx2, the level of processors
// without AVX-512).

#include "stream/line_copy.h"

#if defined(TOKENFILE_WIDE_PATHS)
#include <immintrin.h>

namespace tokenfile::stream {

namespace {

// The 32 bytes at `in` widened to characters and stored at `out`. The bytes
// are loaded again, a piece per store: the widening takes its operand from
// memory, where taking the pieces out of one register would cost a shuffle
// each.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline void widenThirtyTwo(wchar_t* out, const unsigned char* in) noexcept
{
    if constexpr (sizeof(wchar_t) == 2) {
        for (int piece = 0; piece < 2; ++piece) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * piece));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * piece), _mm256_cvtepu8_epi16(bytes));
        }
    } else {
        for (int piece = 0; piece < 4; ++piece) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * piece));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * piece), _mm256_cvtepu8_epi32(bytes));
        }
    }
}

// The 16 bytes at `in` to characters.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline void widenSixteenAt(wchar_t* out, const unsigned char* in) noexcept
{
    if constexpr (sizeof(wchar_t) == 2) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(bytes));
    } else {
        for (int piece = 0; piece < 2; ++piece) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * piece));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * piece), _mm256_cvtepu8_epi32(bytes));
        }
    }
}

} // namespace

// Thirty-two bytes a step. The step that holds the stop ends the copy with
// overlapping stores instead of a loop: a copy of 32 characters or more
// ends with the 32 characters before its end, stored again where the steps
// before wrote them, so that only a copy shorter than 32 characters takes a
// branch on its length. Nothing is stored past the copy, and nothing is
// loaded past `count`.
TOKENFILE_TARGET_AVX2 std::size_t copyAvx2(wchar_t* out, const unsigned char* in, std::size_t count,
                                           bool decodes) noexcept
{
    const __m256i feed = _mm256_set1_epi8('\n');
    const unsigned highBits = decodes ? ~0U : 0;
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const auto feeds = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, feed)));
        const unsigned stops = feeds | (static_cast<unsigned>(_mm256_movemask_epi8(bytes)) & highBits);
        if (stops == 0) {
            widenThirtyTwo(out + done, in + done);
            continue;
        }
        // The line feed that stops the copy is taken with the line.
        const auto first = static_cast<unsigned>(std::countr_zero(stops));
        const std::size_t end = done + first + ((feeds >> first) & 1U);
        if (end >= 32) {
            widenThirtyTwo(out + end - 32, in + end - 32);
        } else if (end >= 16) {
            widenSixteenAt(out, in);
            widenSixteenAt(out + end - 16, in + end - 16);
        } else {
            widenFew(out, in, end);
        }
        return end;
    }
    // The last bytes of the block or of the room.
    return done + copySse2(out + done, in + done, count - done, decodes);
}

} // namespace tokenfile::stream
#endif
