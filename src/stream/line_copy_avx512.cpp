// getLine's line copy with AVX-512, compiled for the processors that have it
// and chosen at run time by the level in use.

#include "stream/line_copy.h"

#include "platform/vector_instructions.h"

#if defined(TOKENFILE_WIDE_PATHS)

namespace tokenfile::stream {

namespace {

// The 64 bytes widened to characters, all of them stored.
TOKENFILE_TARGET_AVX512 [[gnu::always_inline]] inline void storeWidened(wchar_t* to, __m512i bytes) noexcept
{
    // The widening goes by the maskz forms: GCC 12 warns of the others'
    // undefined starting value.
    if constexpr (sizeof(wchar_t) == 2) {
        _mm512_storeu_si512(to, _mm512_maskz_cvtepu8_epi16(~0U, _mm512_castsi512_si256(bytes)));
        const __m256i high = _mm512_maskz_extracti64x4_epi64(0xF, bytes, 1);
        _mm512_storeu_si512(to + 32, _mm512_maskz_cvtepu8_epi16(~0U, high));
    } else {
        constexpr __mmask16 all = 0xFFFF;
        _mm512_storeu_si512(to, _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 0)));
        _mm512_storeu_si512(to + 16, _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 1)));
        _mm512_storeu_si512(to + 32, _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 2)));
        _mm512_storeu_si512(to + 48, _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 3)));
    }
}

// Sixteen bytes widened to characters, those whose bit is set in `keep`
// stored by masked stores of 32 bytes, which are faster than masked stores
// of 64.
TOKENFILE_TARGET_AVX512 [[gnu::always_inline]] inline void storeSomeWidened(wchar_t* to, __m128i piece,
                                                                            unsigned keep) noexcept
{
    if constexpr (sizeof(wchar_t) == 2) {
        _mm256_mask_storeu_epi16(to, static_cast<__mmask16>(keep), _mm256_maskz_cvtepu8_epi16(0xFFFF, piece));
    } else {
        _mm256_mask_storeu_epi32(to, static_cast<__mmask8>(keep), _mm256_maskz_cvtepu8_epi32(0xFF, piece));
        _mm256_mask_storeu_epi32(to + 8, static_cast<__mmask8>(keep >> 8),
                                 _mm256_maskz_cvtepu8_epi32(0xFF, _mm_srli_si128(piece, 8)));
    }
}

// The 64 bytes widened to characters, those whose bit is set in `keep`
// stored.
TOKENFILE_TARGET_AVX512 [[gnu::always_inline]] inline void storeWidened(wchar_t* to, __m512i bytes,
                                                                        __mmask64 keep) noexcept
{
    storeSomeWidened(to, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 0), static_cast<unsigned>(keep));
    storeSomeWidened(to + 16, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 1), static_cast<unsigned>(keep >> 16));
    storeSomeWidened(to + 32, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 2), static_cast<unsigned>(keep >> 32));
    storeSomeWidened(to + 48, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 3), static_cast<unsigned>(keep >> 48));
}

} // namespace

// The bytes past the count are masked off (so the load reads nothing past
// the block) and the characters past the stop are not stored, so no line
// length takes a branch of its own.
TOKENFILE_TARGET_AVX512 std::size_t copyAvx512(wchar_t* out, const unsigned char* in, std::size_t count,
                                               bool decodes) noexcept
{
    const __m512i feed = _mm512_set1_epi8('\n');
    const std::uint64_t highBits = decodes ? ~0ULL : 0;
    std::size_t done = 0;
    for (;;) {
        const std::size_t rest = count - done;
        const __mmask64 valid = rest >= 64 ? ~__mmask64{0} : _bzhi_u64(~0ULL, static_cast<unsigned>(rest));
        const __m512i bytes = _mm512_maskz_loadu_epi8(valid, in + done);
        const __mmask64 high = _mm512_movepi8_mask(bytes) & highBits;
        const __mmask64 stops = _mm512_cmpeq_epi8_mask(bytes, feed) | high;
        if (stops == 0 && rest > 64) {
            storeWidened(out + done, bytes);
            done += 64;
            continue;
        }
        // Everything up to the first stop, a line feed included; all that
        // is valid when nothing stops.
        const __mmask64 taken = stops == 0 ? valid : _blsmsk_u64(stops) & ~high;
        storeWidened(out + done, bytes, taken);
        return done + static_cast<std::size_t>(_mm_popcnt_u64(taken));
    }
}

} // namespace tokenfile::stream
#endif
