#pragma once
// getLine's line copy with AVX2 (the level of processors without AVX-512),
// inline for the callers compiled for AVX2: getLine's own read at that
// level takes it whole, with no call and no frame of its own, and
// line_copy_avx2.cpp gives it to the callers compiled for any processor.

#include "stream/line_copy.h"

#if defined(TOKENFILE_WIDE_PATHS)
#include "platform/vector_instructions.h"

#include <algorithm>

namespace tokenfile::stream {

// The 8 bytes at `in` to characters at `out`, widened from memory: the
// widening takes its operand from there, where taking a piece out of a
// register would cost a shuffle.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline void widenEightAt(wchar_t* out, const unsigned char* in) noexcept
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    if constexpr (sizeof(wchar_t) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvtepu8_epi16(bytes));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi32(bytes));
    }
}

// The 32 bytes at `in` to characters, a vector a store (16 characters of
// 16 bits, 8 of 32), written out rather than looped so that no branch but
// the step's own is taken.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline void widenThirtyTwoAt(wchar_t* out,
                                                                          const unsigned char* in) noexcept
{
    if constexpr (sizeof(wchar_t) == 2) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16))));
    } else {
        widenEightAt(out, in);
        widenEightAt(out + 8, in + 8);
        widenEightAt(out + 16, in + 16);
        widenEightAt(out + 24, in + 24);
    }
}

// The characters from `done` to `end` of a copy whose step at `done` holds
// its stop (end - done is at most 32), by four pieces of 8 that never begin
// past end - 8: a piece that would reach past the copy lies at its last
// eight characters instead, over ones already stored, so that a copy of 8
// characters or more ends the same way at every length, without a branch on
// it. Only a copy shorter than 8 characters branches.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline void widenLastStep(wchar_t* out, const unsigned char* in,
                                                                       std::size_t done, std::size_t end) noexcept
{
    if (end >= 8) [[likely]] {
        const std::size_t last = end - 8;
        std::size_t at = std::min(done, last);
        widenEightAt(out + at, in + at);
        at = std::min(done + 8, last);
        widenEightAt(out + at, in + at);
        at = std::min(done + 16, last);
        widenEightAt(out + at, in + at);
        widenEightAt(out + last, in + last);
    } else {
        widenFew(out, in, end);
    }
}

// The stops among the 32 bytes at `in`: its line feeds, which `feeds`
// gets, and where `toDecode` has the bits its bytes to decode.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline unsigned stopsAt(const unsigned char* in, unsigned toDecode,
                                                                     unsigned& feeds) noexcept
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    feeds = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
    return feeds | (static_cast<unsigned>(_mm256_movemask_epi8(bytes)) & toDecode);
}

// Where a copy ends whose first stop lies at `at` plus the lowest bit of
// `stops`: a line feed is taken with the line, a byte to decode is not.
[[gnu::always_inline]] inline std::size_t endAtStop(std::size_t at, unsigned stops, unsigned feeds) noexcept
{
    const auto first = static_cast<unsigned>(std::countr_zero(stops));
    return at + first + ((feeds >> first) & 1U);
}

// Thirty-two bytes a step: one load and two compares find the line feed and
// the bytes to decode. The last bytes, fewer than a step, are the end of the
// step that ends at `count`. Nothing is stored past the copy, and nothing is
// loaded past `count`, which must be at least 32 (the copy of fewer is the
// SSE2 one's).
//
// Not always_inline, which a caller that is not compiled for AVX2 could not
// take, even inside a template that only callers compiled for it expand:
// those callers are flattened instead.
TOKENFILE_TARGET_AVX2 inline std::size_t copyAvx2Steps(wchar_t* out, const unsigned char* in, std::size_t count,
                                                       bool decodes) noexcept
{
    const unsigned toDecode = decodes ? ~0U : 0;
    unsigned feeds;
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32) {
        const unsigned stops = stopsAt(in + done, toDecode, feeds);
        if (stops != 0) {
            const std::size_t end = endAtStop(done, stops, feeds);
            widenLastStep(out, in, done, end);
            return end;
        }
        widenThirtyTwoAt(out + done, in + done);
    }
    // The step that ends at `count` (done is 32 or more here): its bytes
    // before `done` are the last step's, which held no stop.
    const std::size_t at = count - 32;
    const unsigned stops = stopsAt(in + at, toDecode, feeds);
    const std::size_t end = stops != 0 ? endAtStop(at, stops, feeds) : count;
    widenLastStep(out, in, done, end);
    return end;
}

} // namespace tokenfile::stream
#endif
