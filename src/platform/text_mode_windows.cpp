// Windows' text mode, as the C runtime does it: CR LF becomes LF, a CR
// before anything else stays, and Ctrl-Z ends the text; the bytes are
// scanned for CR and Ctrl-Z with SSE2, or AVX2 or AVX-512 where the level
// has it.

#include "platform/text_mode_windows.h"
#include "platform/cpu_features.h"
#include "platform/stop_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tokenfile::platform {

namespace {

constexpr unsigned char lineFeed = '\n';

#if defined(TOKENFILE_SSE2)
// Marks the bytes of `bytes` that are a CR or a Ctrl-Z.
inline __m128i stopBytes(__m128i bytes) noexcept
{
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(carriageReturn))),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(controlZ))));
}
#endif

// The first CR or Ctrl-Z in `text[0, count)`, or its end: most blocks hold
// neither and are left as they came.
const unsigned char* firstStop(const unsigned char* text, std::size_t count) noexcept
{
    const unsigned char* p = text;
    const unsigned char* const end = text + count;
    // Where the scans below stop: before `end` once the bytes above are
    // known to hold no stop.
    const unsigned char* scanEnd = end;
#if defined(TOKENFILE_WIDE_PATHS)
    // Most blocks hold no stop, which the scan down settles; in a block with
    // one (a file of CR LF lines has one near its end), the first lies below
    // where that scan stopped.
    if (levelNow == cpuLevel::avx512) {
        scanEnd = plainFromAvx512(text, end);
        p = skipPlainAvx512(p, scanEnd);
    } else if (levelNow == cpuLevel::avx2) {
        scanEnd = plainFromAvx2(text, end);
        p = skipPlainAvx2(p, scanEnd);
    }
#endif
#if defined(TOKENFILE_SSE2)
    for (; scanEnd - p >= 64; p += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p);
        const __m128i low = _mm_or_si128(stopBytes(_mm_loadu_si128(v)), stopBytes(_mm_loadu_si128(v + 1)));
        const __m128i high = _mm_or_si128(stopBytes(_mm_loadu_si128(v + 2)), stopBytes(_mm_loadu_si128(v + 3)));
        const __m128i any = _mm_or_si128(low, high);
        if (_mm_movemask_epi8(any) != 0) {
            break;
        }
    }
#endif
    while (p != scanEnd && *p != carriageReturn && *p != controlZ) {
        ++p;
    }
    return p == scanEnd ? end : p;
}

// Moves `count` (below 16) bytes down to `out`, which is not above `in`: all
// are loaded before any is stored, so the overlap does no harm.
inline void moveFew(unsigned char* out, const unsigned char* in, std::size_t count) noexcept
{
    if (count >= 8) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + count - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + count - 8, &tail, 8);
    } else if (count >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + count - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + count - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = in[i];
        }
    }
}

} // namespace

std::size_t toText(systemFile& file, unsigned char* text, std::size_t count, bool textEnds) noexcept
{
    const unsigned char* in = firstStop(text, count);
    const unsigned char* const end = text + count;
    unsigned char* out = text + (in - text);
    while (in != end) {
#if defined(TOKENFILE_SSE2)
        // Sixteen bytes at a time; of the sixteen that hold the next CR or
        // Ctrl-Z, those before it.
        while (end - in >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stopBytes(bytes)));
            if (stops != 0) {
                const auto before = static_cast<std::size_t>(std::countr_zero(stops));
                moveFew(out, in, before);
                in += before;
                out += before;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            in += 16;
            out += 16;
        }
        if (in == end) {
            break;
        }
#endif
        const unsigned char byte = *in++;
        if (byte == controlZ) {
            file.ended = true;
            break;
        }
        if (byte != carriageReturn) {
            *out++ = byte;
        } else if (in != end) {
            if (*in != lineFeed) {
                *out++ = byte;
            }
        } else if (textEnds) {
            *out++ = byte;
        } else {
            file.held = byte;
        }
    }
    return static_cast<std::size_t>(out - text);
}

} // namespace tokenfile::platform
