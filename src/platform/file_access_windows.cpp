// Windows: files are opened by wide name with the system's own calls and read
// in large binary blocks; text mode is done here, as the C runtime's does it:
// CR LF becomes LF, a CR before anything else stays, and Ctrl-Z ends the
// text. The runtime's stream table is left to the host.

#include "platform/file_access.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <windows.h>

#include "platform/vector_support.h"

#if defined(TOKENFILE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TOKENFILE_AVX2_SCAN 1
#endif

namespace tokenfile::platform {

namespace {

constexpr unsigned char carriageReturn = '\r';
constexpr unsigned char lineFeed = '\n';
constexpr unsigned char controlZ = 0x1A;

HANDLE systemHandle(const textFile& file) noexcept
{
    return reinterpret_cast<HANDLE>(file.handle);
}

#if defined(TOKENFILE_SSE2)
// Marks the bytes of `bytes` that are a CR or a Ctrl-Z.
inline __m128i stopBytes(__m128i bytes) noexcept
{
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(carriageReturn))),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(controlZ))));
}
#endif

#if defined(TOKENFILE_AVX2_SCAN)
// The scan below, 128 bytes a step; stops at the step that holds a CR or a
// Ctrl-Z, or where fewer than 128 bytes are left.
[[gnu::target("avx2")]] const unsigned char* skipPlainAvx2(const unsigned char* p, const unsigned char* end) noexcept
{
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(carriageReturn));
    const __m256i z = _mm256_set1_epi8(static_cast<char>(controlZ));
    for (; end - p >= 128; p += 128) {
        __m256i any = _mm256_setzero_si256();
        for (int part = 0; part < 4; ++part) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p) + part);
            any = _mm256_or_si256(any, _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, z)));
        }
        if (_mm256_movemask_epi8(any) != 0) {
            break;
        }
    }
    return p;
}

bool avx2Available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

} // namespace

#if defined(TOKENFILE_AVX2_SCAN)
bool scanWithAvx2 = avx2Available();
#else
bool scanWithAvx2 = false;
#endif

namespace {

// The first CR or Ctrl-Z in `text[0, count)`, or its end: most blocks hold
// neither and are left as they came.
const unsigned char* firstStop(const unsigned char* text, std::size_t count) noexcept
{
    const unsigned char* p = text;
    const unsigned char* const end = text + count;
#if defined(TOKENFILE_AVX2_SCAN)
    if (scanWithAvx2) {
        p = skipPlainAvx2(p, end);
    }
#endif
#if defined(TOKENFILE_SSE2)
    for (; end - p >= 64; p += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p);
        const __m128i low = _mm_or_si128(stopBytes(_mm_loadu_si128(v)), stopBytes(_mm_loadu_si128(v + 1)));
        const __m128i high = _mm_or_si128(stopBytes(_mm_loadu_si128(v + 2)), stopBytes(_mm_loadu_si128(v + 3)));
        const __m128i any = _mm_or_si128(low, high);
        if (_mm_movemask_epi8(any) != 0) {
            break;
        }
    }
#endif
    while (p != end && *p != carriageReturn && *p != controlZ) {
        ++p;
    }
    return p;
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

// Text mode over `text[0, count)`, in place: each CR that a LF follows is
// dropped, a Ctrl-Z ends the text there, and a CR at the very end is held
// back for the next read unless the text ends with it. The count kept. One
// pass of our own: the runtime's memchr may go a byte at a time.
std::size_t toText(textFile& file, unsigned char* text, std::size_t count, bool textEnds) noexcept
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

// One ReadFile of up to `size` bytes: the count, 0 at the end, -1 on failure.
std::ptrdiff_t readRaw(const textFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    DWORD got = 0;
    if (::ReadFile(systemHandle(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return static_cast<std::ptrdiff_t>(got);
    }
    // A pipe whose writer has gone is at its end, as the C runtime sees it.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

} // namespace

textFile openForReading(const wchar_t* name) noexcept
{
    // What the C runtime's _wfopen(name, L"r") asks for: read access, others
    // may read and write meanwhile, the file must exist. Without backup
    // semantics a directory does not open.
    HANDLE handle = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    return {reinterpret_cast<std::intptr_t>(handle)};
}

std::ptrdiff_t readBytes(textFile& file, unsigned char* buffer, std::size_t size) noexcept
{
    if (size == 1) {
        // Room for a held CR and the byte that decides it.
        unsigned char pair[2];
        const std::ptrdiff_t got = readBytes(file, pair, 2);
        if (got <= 0) {
            return got;
        }
        buffer[0] = pair[0];
        if (got == 2) {
            // A CR is held only when a single byte came out, so the place is
            // free; the byte passes the translation unchanged next time.
            file.held = pair[1];
        }
        return 1;
    }
    while (!file.ended && size != 0) {
        std::size_t count = 0;
        if (file.held >= 0) {
            buffer[count++] = static_cast<unsigned char>(file.held);
            file.held = -1;
        }
        const std::ptrdiff_t got = readRaw(file, buffer + count, size - count);
        if (got < 0) {
            return -1;
        }
        const bool atEnd = got == 0;
        count = toText(file, buffer, count + static_cast<std::size_t>(got), atEnd);
        // Nothing is handed out only when a lone CR waits for its successor.
        if (count != 0 || atEnd || file.ended) {
            return static_cast<std::ptrdiff_t>(count);
        }
    }
    return 0;
}

void closeFile(textFile& file) noexcept
{
    ::CloseHandle(systemHandle(file));
    file.handle = noFile;
}

void appendText(const wchar_t* name, const wchar_t* text) noexcept
{
    std::FILE* file = ::_wfopen(name, L"a");
    if (file == nullptr) {
        return;
    }
    std::fputws(text, file);
    std::fclose(file);
}

} // namespace tokenfile::platform
