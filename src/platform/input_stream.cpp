#include "platform/input_stream.h"
#include "platform/conversion.h"
#include "platform/file_access.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/vector_support.h"

#if defined(TOKENFILE_SSE2)
// Wider copies are compiled for the processors that have them and chosen at
// run time, which needs GCC's or clang's function targets.
#if defined(__GNUC__) && defined(__x86_64__)
#define TOKENFILE_WIDE_COPY 1
#include <immintrin.h>
#endif
#endif

namespace tokenfile {

std::unique_ptr<inputStream> inputStream::open(const wchar_t* name, openFailure* failure) noexcept
{
    platform::textFile file = platform::openForReading(name);
    if (file.handle == platform::noFile) {
        if (failure != nullptr) {
            *failure = openFailure::cannotOpen;
        }
        return nullptr;
    }
    auto* stream = new (std::nothrow) inputStream(file, platform::streamCharset());
    if (stream == nullptr) {
        platform::closeFile(file);
        if (failure != nullptr) {
            *failure = openFailure::outOfMemory;
        }
    }
    return std::unique_ptr<inputStream>(stream);
}

inputStream::inputStream(platform::textFile file, platform::charset mode) noexcept
    : m_Next(m_Block), m_Limit(m_Block),
      m_DirectLimit(mode == platform::charset::bytes ? 0x100 : 0x80), m_Decoding(mode),
      m_File(file)
{
}

inputStream::~inputStream()
{
    platform::closeFile(m_File);
}

bool inputStream::refill() noexcept
{
    if (m_Eof || m_Error) {
        return false;
    }
    std::size_t kept = static_cast<std::size_t>(m_Limit - m_Next);
    // The unread bytes move to the offset that keeps each byte of the block
    // at its file offset's alignment, so the read goes to an aligned distance
    // from its source.
    std::size_t start = static_cast<std::size_t>(m_Next - m_Block) % blockAlignment;
    if (start + kept >= blockSize) {
        start = 0;
    }
    unsigned char* const front = m_Block + start;
    if (kept != 0 && m_Next != front) {
        std::memmove(front, m_Next, kept);
    }
    m_Next = front;
    m_Limit = front + kept;
    std::ptrdiff_t got = platform::readBytes(m_File, front + kept, blockSize - start - kept);
    if (got <= 0) {
        if (got < 0) {
            m_Error = true;
        } else {
            m_Eof = true;
        }
        return false;
    }
    m_Limit += got;
    return true;
}

wint_t inputStream::fail(bool readError) noexcept
{
    if (readError) {
        m_Error = true;
    }
    // Nothing more is read from this stream: every later read goes the slow
    // way and finds the indicator set.
    m_Next = m_Limit = m_Block;
    return WEOF;
}

wint_t inputStream::getCharSlow() noexcept
{
    if (m_Eof || m_Error) {
        return WEOF;
    }
    if (m_Next == m_Limit && !refill()) {
        return fail(false);
    }
    if (*m_Next < m_DirectLimit) {
        return *m_Next++;
    }
    return m_Decoding == platform::charset::utf8 ? decodeUtf8() : decodeLocale();
}

wint_t inputStream::decodeUtf8() noexcept
{
    const unsigned lead = *m_Next;
    std::size_t length;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90; // overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F; // beyond U+10FFFF
        }
    } else {
        return fail(true);
    }
    while (static_cast<std::size_t>(m_Limit - m_Next) < length) {
        if (!refill()) {
            // A sequence cut off by the end of the file does not decode.
            return fail(true);
        }
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned byte = m_Next[i];
        if (byte < low || byte > high) {
            return fail(true);
        }
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (byte & 0x3F);
    }
    m_Next += length;
    return static_cast<wint_t>(value);
}

wint_t inputStream::decodeLocale() noexcept
{
    for (;;) {
        wchar_t wide = 0;
        std::mbstate_t state = m_State;
        std::size_t available = static_cast<std::size_t>(m_Limit - m_Next);
        std::size_t used = std::mbrtowc(&wide, reinterpret_cast<const char*>(m_Next), available, &state);
        if (used == static_cast<std::size_t>(-2)) {
            if (available < blockSize && refill()) {
                continue;
            }
            return fail(true);
        }
        if (used == static_cast<std::size_t>(-1)) {
            return fail(true);
        }
        m_State = state;
        m_Next += used == 0 ? 1 : used;
        return static_cast<wint_t>(wide);
    }
}

namespace {

copyLevel bestLevel() noexcept
{
#if defined(TOKENFILE_WIDE_COPY)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi")
        && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
        return copyLevel::avx512;
    }
#endif
#if defined(TOKENFILE_SSE2)
    return copyLevel::sse2;
#else
    return copyLevel::plain;
#endif
}

const copyLevel bestFound = bestLevel();
// The level of every stream's line copy: a flag read on each copy, which
// the processor predicts as well as a direct call, and which lets the
// baseline copy stay inline.
copyLevel copyLevelNow = bestFound;

} // namespace

copyLevel bestCopyLevel() noexcept
{
    return bestFound;
}

bool useCopyLevel(copyLevel level) noexcept
{
    // The plain copy stands alone only where the vector code is compiled out.
#if defined(TOKENFILE_SSE2)
    constexpr copyLevel lowest = copyLevel::sse2;
#else
    constexpr copyLevel lowest = copyLevel::plain;
#endif
    if (level < lowest || level > bestFound) {
        return false;
    }
    copyLevelNow = level;
    return true;
}

namespace {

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
#endif

#if defined(TOKENFILE_SSE2)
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

// The copies below take the bytes at `in` to characters, at most `count`,
// stopping after a line feed and, when `decodes`, before a byte from 0x80
// on; each returns the count copied.
//
// The plain copy, and the wider ones' last part where their step no longer
// fits: the bytes from `done` on eight at a time, then one by one.
inline std::size_t copyWords(wchar_t* out, const unsigned char* in, std::size_t done, std::size_t count,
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
                out[done] = static_cast<wchar_t>(in[done]);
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
        out[done] = static_cast<wchar_t>(byte);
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
        const __m128i zero = _mm_setzero_si128();
        storeUnits(out + done, _mm_unpacklo_epi8(bytes, zero));
        storeUnits(out + done + 8, _mm_unpackhi_epi8(bytes, zero));
    }
    return copyWords(out, in, done, count, decodes);
}
#endif

#if defined(TOKENFILE_WIDE_COPY)
// The 64 bytes widened to characters, all of them stored.
[[gnu::target("avx512f,avx512bw,avx512vl")]] [[gnu::always_inline]] inline void storeWidened(
    wchar_t* to, __m512i bytes) noexcept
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
[[gnu::target("avx512f,avx512bw,avx512vl")]] [[gnu::always_inline]] inline void storeSomeWidened(
    wchar_t* to, __m128i piece, unsigned keep) noexcept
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
[[gnu::target("avx512f,avx512bw,avx512vl")]] [[gnu::always_inline]] inline void storeWidened(
    wchar_t* to, __m512i bytes, __mmask64 keep) noexcept
{
    storeSomeWidened(to, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 0), static_cast<unsigned>(keep));
    storeSomeWidened(to + 16, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 1), static_cast<unsigned>(keep >> 16));
    storeSomeWidened(to + 32, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 2), static_cast<unsigned>(keep >> 32));
    storeSomeWidened(to + 48, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 3), static_cast<unsigned>(keep >> 48));
}

// Sixty-four bytes a step with AVX-512: the bytes past the count are masked
// off (so the load reads nothing past the block) and the characters past the
// stop are not stored, so no line length takes a branch of its own.
[[gnu::target("avx512f,avx512bw,avx512vl,bmi,bmi2,popcnt")]] std::size_t copyAvx512(
    wchar_t* out, const unsigned char* in, std::size_t count, bool decodes) noexcept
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
#endif

} // namespace

[[gnu::always_inline]] inline std::size_t inputStream::copyDirect(wchar_t* out, std::size_t room) noexcept
{
    const unsigned char* const first = m_Next;
    const std::size_t available = static_cast<std::size_t>(m_Limit - first);
    const std::size_t count = available < room ? available : room;
    const bool decodes = m_DirectLimit == 0x80;
    std::size_t copied;
#if defined(TOKENFILE_WIDE_COPY)
    if (copyLevelNow == copyLevel::avx512) {
        copied = copyAvx512(out, first, count, decodes);
    } else {
        copied = copySse2(out, first, count, decodes);
    }
#elif defined(TOKENFILE_SSE2)
    copied = copySse2(out, first, count, decodes);
#else
    copied = copyWords(out, first, 0, count, decodes);
#endif
    m_Next = first + copied;
    return copied;
}

bool inputStream::getLine(wchar_t* buffer, int32_t size) noexcept
{
    if (size == 1) {
        buffer[0] = L'\0';
        return true;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    // The usual line lies in the buffer, line feed and all: one copy, and
    // none of the slow path's setup.
    const std::size_t copied = copyDirect(buffer, room);
    if ((copied != 0 && m_Next[-1] == '\n') || copied == room) {
        buffer[copied] = L'\0';
        return true;
    }
    return getLineRest(buffer, room, copied);
}

bool inputStream::getLineRest(wchar_t* buffer, std::size_t room, std::size_t taken) noexcept
{
    for (;;) {
        // The buffer is used up, or its next byte starts a character to
        // decode.
        const wint_t c = getCharSlow();
        if (c == WEOF && failed()) {
            break;
        }
        buffer[taken++] = static_cast<wchar_t>(c);
        if (c == L'\n' || taken == room) {
            break;
        }
        const std::size_t copied = copyDirect(buffer + taken, room - taken);
        taken += copied;
        // The byte just copied, not the character stored from it: reading
        // that back would wait for the vector stores.
        if ((copied != 0 && m_Next[-1] == '\n') || taken == room) {
            break;
        }
    }
    buffer[taken] = L'\0';
    return taken != 0;
}

} // namespace tokenfile
