#pragma once
// The wide scans of Windows' text mode (text_mode_windows.cpp) for the bytes
// it changes, CR and Ctrl-Z, kept apart so that the tests run them against
// an emulation of their instructions on any processor.

#include "platform/cpu_features.h"
#include "platform/vector_instructions.h"

#include <cstring>

namespace tokenfile::platform {

inline constexpr unsigned char carriageReturn = '\r';
inline constexpr unsigned char controlZ = 0x1A;

#if defined(TOKENFILE_WIDE_PATHS)
// A byte is a CR or a Ctrl-Z when it equals the entry of this table of
// sixteen that its low four bits pick (0x0D at 0xD, 0x1A at 0xA): one
// shuffle and one compare a vector, where two compares and an OR would be
// three. The other entries are 0xFF, which no byte that picks them equals,
// and a byte from 0x80 on picks zero, which it does not equal either. Each
// width takes the table in every 128-bit lane, since the shuffle picks
// within the lane.
[[gnu::always_inline]] inline __m128i stopPicks() noexcept
{
    static_assert((carriageReturn & 0xF) != (controlZ & 0xF) && carriageReturn < 0x80 && controlZ < 0x80);
    constexpr char none = static_cast<char>(0xFF);
    char picks[16];
    std::memset(picks, none, sizeof picks);
    picks[carriageReturn & 0xF] = static_cast<char>(carriageReturn);
    picks[controlZ & 0xF] = static_cast<char>(controlZ);
    __m128i table;
    std::memcpy(&table, picks, sizeof table);
    return table;
}

// The CRs and Ctrl-Zs of the 32 bytes at `p`, marked.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline __m256i stopMarksAvx2(__m256i table,
                                                                          const unsigned char* p) noexcept
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

// Whether the 128 bytes at `p` hold a CR or a Ctrl-Z, with AVX2: the four
// vectors' marks joined before the one test.
TOKENFILE_TARGET_AVX2 [[gnu::always_inline]] inline bool hasStopAvx2(__m256i table, const unsigned char* p) noexcept
{
    const __m256i low = _mm256_or_si256(stopMarksAvx2(table, p), stopMarksAvx2(table, p + 32));
    const __m256i high = _mm256_or_si256(stopMarksAvx2(table, p + 64), stopMarksAvx2(table, p + 96));
    return _mm256_movemask_epi8(_mm256_or_si256(low, high)) != 0;
}

// The scan below, 128 bytes a step; stops at the step that holds a CR or a
// Ctrl-Z, or where fewer than 128 bytes are left.
TOKENFILE_TARGET_AVX2 inline const unsigned char* skipPlainAvx2(const unsigned char* p,
                                                                const unsigned char* end) noexcept
{
    const __m256i table = _mm256_broadcastsi128_si256(stopPicks());
    for (; end - p >= 128 && !hasStopAvx2(table, p); p += 128) {
    }
    return p;
}

// The same from the end down, while at least 128 bytes are left above
// `text`: where the bytes that hold no stop begin. The block has just been
// read in order, so its end is what the cache still holds, and a scan that
// ends at the block's start leaves there the bytes that the readers take
// first.
TOKENFILE_TARGET_AVX2 inline const unsigned char* plainFromAvx2(const unsigned char* text,
                                                                const unsigned char* end) noexcept
{
    const __m256i table = _mm256_broadcastsi128_si256(stopPicks());
    for (; end - text >= 128 && !hasStopAvx2(table, end - 128); end -= 128) {
    }
    return end;
}

// Whether the 128 bytes at `p` hold a CR or a Ctrl-Z, with AVX-512.
TOKENFILE_TARGET_AVX512 [[gnu::always_inline]] inline bool hasStop(__m512i table, const unsigned char* p) noexcept
{
    const __m512i low = _mm512_loadu_si512(p);
    const __m512i high = _mm512_loadu_si512(p + 64);
    return (_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, low), low)
            | _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, high), high))
        != 0;
}

// skipPlainAvx2 with AVX-512.
TOKENFILE_TARGET_AVX512 inline const unsigned char* skipPlainAvx512(const unsigned char* p,
                                                                    const unsigned char* end) noexcept
{
    const __m512i table = _mm512_broadcast_i32x4(stopPicks());
    for (; end - p >= 128 && !hasStop(table, p); p += 128) {
    }
    return p;
}

// plainFromAvx2 with AVX-512.
TOKENFILE_TARGET_AVX512 inline const unsigned char* plainFromAvx512(const unsigned char* text,
                                                                    const unsigned char* end) noexcept
{
    const __m512i table = _mm512_broadcast_i32x4(stopPicks());
    for (; end - text >= 128 && !hasStop(table, end - 128); end -= 128) {
    }
    return end;
}

#endif

} // namespace tokenfile::platform
