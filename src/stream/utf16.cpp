// The UTF-16 transcoder: runs of ASCII 32 units a step (AVX2) or 16 (SSE2),
// everything else a character at a time.

#include "stream/utf16.h"
#include "platform/cpu_features.h"
#include "platform/unicode.h"
#include "platform/vector_instructions.h"

#include <cwchar>

namespace tokenfile::stream {

namespace {

inline unsigned unitAt(const unsigned char* p, bool bigEndian) noexcept
{
    return bigEndian ? (unsigned{p[0]} << 8) | p[1] : (unsigned{p[1]} << 8) | p[0];
}

#if defined(TOKENFILE_WIDE_PATHS)
// The run of asciiRun below, 32 units a step; stops at the step that holds a
// unit that is not ASCII, or where fewer than 32 are left.
TOKENFILE_TARGET_AVX2 std::size_t asciiRunAvx2(const unsigned char* in, std::size_t units, bool bigEndian,
                                               unsigned char* out) noexcept
{
    const __m256i high = _mm256_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
    std::size_t done = 0;
    for (; units - done >= 32; done += 32) {
        __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * done));
        __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * done + 32));
        if (!_mm256_testz_si256(_mm256_or_si256(first, second), high)) {
            break;
        }
        if (bigEndian) {
            first = _mm256_srli_epi16(first, 8);
            second = _mm256_srli_epi16(second, 8);
        }
        // The pack works within each half: the quarters come back in order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), bytes);
    }
    return done;
}
#endif

// The ASCII units from `in` on, as bytes at `out`: the count of units
// taken, at most `units`, up to the first that is not ASCII.
inline std::size_t asciiRun(const unsigned char* in, std::size_t units, bool bigEndian, unsigned char* out) noexcept
{
    std::size_t done = 0;
#if defined(TOKENFILE_WIDE_PATHS)
    if (platform::levelNow >= platform::cpuLevel::avx2) {
        done = asciiRunAvx2(in, units, bigEndian, out);
    }
#endif
#if defined(TOKENFILE_SSE2)
    // A unit is ASCII when none of its bits above the low seven is set.
    const __m128i high = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
    for (; units - done >= 16; done += 16) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * done));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * done + 16));
        const __m128i highBits = _mm_and_si128(_mm_or_si128(first, second), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(highBits, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        if (bigEndian) {
            first = _mm_srli_epi16(first, 8);
            second = _mm_srli_epi16(second, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(first, second));
    }
#endif
    // The rest, or every unit where there is no vector step.
    const std::size_t highByte = bigEndian ? 0 : 1;
    for (; done < units; ++done) {
        const unsigned char low = in[2 * done + (1 - highByte)];
        if (in[2 * done + highByte] != 0 || low >= 0x80) {
            break;
        }
        out[done] = low;
    }
    return done;
}

} // namespace

transcoded utf16ToUtf8(const unsigned char* in, std::size_t count, bool bigEndian, bool ends, unsigned char* out,
                       std::size_t room) noexcept
{
    std::size_t read = 0;
    std::size_t written = 0;
    for (;;) {
        const std::size_t units = (count - read) / 2;
        const std::size_t fits = room - written < units ? room - written : units;
        const std::size_t run = asciiRun(in + read, fits, bigEndian, out + written);
        read += 2 * run;
        written += run;
        if (count - read < 2) {
            break;
        }
        const unsigned unit = unitAt(in + read, bigEndian);
        char32_t value = unit;
        std::size_t taken = 2;
        bool lone = false;
        if (platform::isHighSurrogate(unit)) {
            if (count - read < 4) {
                if (!ends) {
                    break;
                }
                lone = true;
            } else if (const unsigned next = unitAt(in + read + 2, bigEndian); platform::isLowSurrogate(next)) {
                value = platform::fromSurrogates(unit, next);
                taken = 4;
            } else {
                lone = true;
            }
        } else if (platform::isLowSurrogate(unit)) {
            lone = true;
        }
        const std::size_t needs = platform::utf8Length(value);
        if (room - written < needs) {
            break;
        }
        if (lone && sizeof(wchar_t) != 2) {
            out[written++] = undecodableByte;
        } else {
            written += platform::putUtf8(out + written, value);
        }
        read += taken;
    }
    if (ends && count - read == 1 && room != written) {
        out[written++] = undecodableByte;
        read += 1;
    }
    return {read, written};
}

} // namespace tokenfile::stream
