// Each reader's limit: the least work a program needs for the same file.

#include "reader_limits.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#if defined(TOKENFILE_BENCH_FAST_FLOAT)
#include <fast_float/fast_float.h>
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The library's own widening, so that the limit's copy is the one getLine
// has, and its digit step, so that a limit has the vector length step too.
#include "stream/line_copy.h"
#include "readers/ascii_digits.h"

#if defined(TOKENFILE_WIDE_PATHS)
#include <immintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace bench {

// ---------------------------------------------------------------- the file

namespace {

// Room past the end for the word-at-a-time loops.
constexpr std::size_t slack = 64;
constexpr std::size_t page = 4096;

char* allocatePages(std::size_t size)
{
#if defined(_WIN32)
    return static_cast<char*>(_aligned_malloc(size, page));
#else
    void* memory = nullptr;
    return posix_memalign(&memory, page, size) == 0 ? static_cast<char*>(memory) : nullptr;
#endif
}

// The whole file, by read(), into `out`; false unless all of it came.
bool readWhole(const std::filesystem::path& path, char* out, std::size_t size)
{
#if defined(_WIN32)
    const int file = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int file = open(path.c_str(), O_RDONLY);
#endif
    if (file < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const std::size_t step = std::min<std::size_t>(size - done, std::size_t{1} << 30);
#if defined(_WIN32)
        const int got = _read(file, out + done, static_cast<unsigned>(step));
#else
        const ssize_t got = read(file, out + done, step);
#endif
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
#if defined(_WIN32)
    _close(file);
#else
    close(file);
#endif
    return done == size;
}

} // namespace

void fileImage::freer::operator()(char* p) const noexcept
{
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

fileImage::fileImage(const std::filesystem::path& path)
    : m_Path(path), m_Size(static_cast<std::size_t>(std::filesystem::file_size(path))),
      m_Data(allocatePages(m_Size + slack))
{
    if (m_Data == nullptr) {
        std::abort();
    }
    // Touched now, so that no round pays for the pages.
    std::memset(m_Data.get(), 0, m_Size + slack);
}

bool fileImage::load()
{
    return readWhole(m_Path, m_Data.get(), m_Size);
}

// ---------------------------------------------------------------- integers

namespace {

constexpr std::uint64_t eachByte(std::uint8_t value)
{
    return 0x0101010101010101ULL * value;
}

std::uint64_t loadWord(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// In the benchmark's files a byte is a digit (0x30 to 0x39), a blank or a
// line feed (0x20, 0x0A), or one of the zeros past the end: only the digits
// have bit 4 set, so one AND marks every byte that ends a number.
inline bool isDigitHere(unsigned char c)
{
    return (c & 0x10) != 0;
}

// The value of the word's first `count` (1 to 8) bytes, all digits.
inline std::uint64_t digitsValue(std::uint64_t word, unsigned count)
{
    // The digits to the top, zeros in front of them.
    word = (word << (8 * (8 - count))) & eachByte(0x0F);
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
    return (word * 10000 + (word >> 32)) & 0xFFFFFFFFULL;
}

// The numbers that start before `stop`, each of up to ten digits, each read
// whole (up to 11 bytes on from its start); returns where the first number
// not taken starts, or `stop`. The lengths are taken by branches, not by
// arithmetic, so that the processor can run ahead to the next number while
// this one is converted: a pointer advanced by a computed count would chain
// every number to the one before.
const unsigned char* integerRun(const unsigned char* p, const unsigned char* stop, tally& t)
{
    std::uint64_t items = 0;
    std::uint64_t sum = 0;
    for (;;) {
        while (p < stop && !isDigitHere(*p)) {
            ++p;
        }
        if (p >= stop) {
            break;
        }
        std::uint64_t value;
        if (!isDigitHere(p[1])) {
            value = p[0] & 0x0FU;
            p += 2; // the digit and the blank after it
        } else {
            const std::uint64_t word = loadWord(p);
            const std::uint64_t ends = ~word & eachByte(0x10);
            if (ends == 0) {
                value = digitsValue(word, 8);
                if (!isDigitHere(p[8])) {
                    p += 9;
                } else if (!isDigitHere(p[9])) {
                    value = value * 10 + (p[8] & 0x0FU);
                    p += 10;
                } else {
                    value = value * 100 + (p[8] & 0x0FU) * 10 + (p[9] & 0x0FU);
                    p += 11;
                }
            } else {
                const unsigned count = static_cast<unsigned>(std::countr_zero(ends)) / 8;
                value = digitsValue(word, count);
                p += count + 1;
            }
        }
        ++items;
        sum += static_cast<std::uint32_t>(value);
    }
    t.items += items;
    t.sum += sum;
    return p;
}

// integerRun() with the length computed rather than branched on: the two
// words at a number's start give it whatever it is, at the price of a
// pointer chained from number to number. On numbers of mixed lengths, whose
// length no branch predicts, this is the tighter loop. (The compiler
// branches on whether the first word holds the end; a count made without
// that branch was slower, 7.0 against 6.6 ns a number.)
const unsigned char* integerRunComputed(const unsigned char* p, const unsigned char* stop, tally& t)
{
    static constexpr std::uint64_t tens[3] = {1, 10, 100}, ninths[3] = {0, 1, 10}, tenths[3] = {0, 0, 1};
    std::uint64_t items = 0;
    std::uint64_t sum = 0;
    for (;;) {
        while (p < stop && !isDigitHere(*p)) {
            ++p;
        }
        if (p >= stop) {
            break;
        }
        const std::uint64_t low = loadWord(p);
        const std::uint64_t high = loadWord(p + 8);
        const std::uint64_t lowEnds = ~low & eachByte(0x10);
        // At most ten digits: the second word's third byte ends the number.
        const unsigned count = lowEnds != 0 ? static_cast<unsigned>(std::countr_zero(lowEnds)) / 8
                                            : 8 + static_cast<unsigned>(std::countr_zero(~high & eachByte(0x10))) / 8;
        const unsigned first = count < 8 ? count : 8;
        const unsigned rest = count - first;
        // The ninth and tenth digits by multiplications, not branches.
        const std::uint64_t value =
            digitsValue(low, first) * tens[rest] + (high & 0x0FU) * ninths[rest] + ((high >> 8) & 0x0FU) * tenths[rest];
        p += count + 1;
        ++items;
        sum += static_cast<std::uint32_t>(value);
    }
    t.items += items;
    t.sum += sum;
    return p;
}

#if defined(TOKENFILE_SSE2)
// integerRun() with getInt's own vector step: each number's length and value
// from the sixteen bytes at its start, with no branch on the length, at the
// price of the pointer chained from number to number. The bytes past the
// data are zeros, which end a number.
const unsigned char* integerRunVector(const unsigned char* p, const unsigned char* stop, tally& t)
{
    std::uint64_t items = 0;
    std::uint64_t sum = 0;
    for (;;) {
        while (p < stop && !isDigitHere(*p)) {
            ++p;
        }
        if (p >= stop) {
            break;
        }
        std::uint64_t value;
        p += tokenfile::takeShortDigitRun(p, value) + 1;
        ++items;
        sum += static_cast<std::uint32_t>(value);
    }
    t.items += items;
    t.sum += sum;
    return p;
}
#endif

// The longest token the block loops must see whole, and what they read past it.
constexpr std::size_t longestToken = 64;

using integerLoop = const unsigned char* (*)(const unsigned char*, const unsigned char*, tally&);

// An integer loop over the whole file read at once.
template <integerLoop run>
tally integersInMemory(fileImage& image)
{
    tally t;
    if (image.load()) {
        const auto* p = reinterpret_cast<const unsigned char*>(image.data());
        run(p, p + image.size(), t);
    }
    return t;
}

} // namespace

tally integersLimit(fileImage& image)
{
    return integersInMemory<integerRun>(image);
}

// ---------------------------------------------------------------- blocks

blockStream::blockStream(std::filesystem::path path)
    : m_Path(std::move(path)), m_Memory(allocatePages(page + block + page))
{
    if (m_Memory == nullptr) {
        std::abort();
    }
    std::memset(m_Memory.get(), 0, page + block + page);
}

void blockStream::freer::operator()(char* p) const noexcept
{
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

bool blockStream::open()
{
#if defined(_WIN32)
    m_File = _wopen(m_Path.c_str(), _O_RDONLY | _O_BINARY);
#else
    m_File = ::open(m_Path.c_str(), O_RDONLY);
#endif
    return m_File >= 0;
}

void blockStream::close()
{
#if defined(_WIN32)
    _close(m_File);
#else
    ::close(m_File);
#endif
    m_File = -1;
}

std::size_t blockStream::next()
{
    char* const start = m_Memory.get() + page;
#if defined(_WIN32)
    const int got = _read(m_File, start, static_cast<unsigned>(block));
#else
    const ssize_t got = ::read(m_File, start, block);
#endif
    const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    // Zeros after the data, for the loops that read a word past a token.
    std::memset(start + count, 0, longestToken);
    return count;
}

template <typename Run>
tally streamTokens(blockStream& stream, Run run)
{
    tally t;
    if (!stream.open()) {
        return t;
    }
    const char* const start = stream.start();
    std::size_t carried = 0; // the bytes of a token cut by the block's end, before `start`
    for (;;) {
        const std::size_t count = stream.next();
        const char* const first = start - carried;
        const char* const end = start + count;
        // A token that starts before `stop` lies whole in the block, unless
        // the file ends.
        const char* const stop = count == 0 ? end : end - std::min<std::size_t>(count, longestToken);
        const char* const rest = run(first, stop, t);
        if (count == 0) {
            break;
        }
        carried = static_cast<std::size_t>(end - rest);
        std::memmove(const_cast<char*>(start - carried), rest, carried);
    }
    stream.close();
    return t;
}

// An integer loop over the file's 64 KiB blocks.
template <integerLoop run>
tally integersInBlocks(blockStream& stream)
{
    return streamTokens(stream, [](const char* first, const char* stop, tally& t) {
        const auto* p = reinterpret_cast<const unsigned char*>(first);
        return reinterpret_cast<const char*>(run(p, reinterpret_cast<const unsigned char*>(stop), t));
    });
}

tally integersStreaming(blockStream& stream)
{
    return integersInBlocks<integerRun>(stream);
}

tally integersComputedLimit(fileImage& image)
{
    return integersInMemory<integerRunComputed>(image);
}

tally integersComputedStreaming(blockStream& stream)
{
    return integersInBlocks<integerRunComputed>(stream);
}

#if defined(TOKENFILE_SSE2)
tally integersVectorLimit(fileImage& image)
{
    return integersInMemory<integerRunVector>(image);
}

tally integersVectorStreaming(blockStream& stream)
{
    return integersInBlocks<integerRunVector>(stream);
}
#endif

// ---------------------------------------------------------------- reals

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n';
}

// The reals that start before `stop`, by `convert` (std::from_chars' shape);
// returns where the first one not taken starts.
template <typename Convert>
const char* realRun(const char* next, const char* stop, const char* end, tally& t, Convert convert)
{
    for (;;) {
        while (next < stop && isBlank(*next)) {
            ++next;
        }
        if (next >= stop) {
            return next;
        }
        double value = 0;
        const char* const after = convert(next, end, value);
        if (after == nullptr) {
            return stop;
        }
        next = after;
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        ++t.items;
        t.sum += bits;
    }
}

const char* byFromChars(const char* first, const char* last, double& value)
{
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

#if defined(TOKENFILE_BENCH_FAST_FLOAT)
const char* byFastFloat(const char* first, const char* last, double& value)
{
    const auto result = fast_float::from_chars(first, last, value);
    return result.ec == std::errc() ? result.ptr : nullptr;
}
#endif

template <typename Convert>
tally realsInMemory(fileImage& image, Convert convert)
{
    tally t;
    if (image.load()) {
        const char* const end = image.data() + image.size();
        realRun(image.data(), end, end, t, convert);
    }
    return t;
}

template <typename Convert>
tally realsInBlocks(blockStream& stream, Convert convert)
{
    return streamTokens(stream, [convert](const char* first, const char* stop, tally& t) {
        return realRun(first, stop, stop + longestToken, t, convert);
    });
}

} // namespace

tally realsLimit(fileImage& image)
{
    return realsInMemory(image, byFromChars);
}

tally realsStreaming(blockStream& stream)
{
    return realsInBlocks(stream, byFromChars);
}

#if defined(TOKENFILE_BENCH_FAST_FLOAT)
const bool haveFastFloat = true;

tally realsFastFloat(fileImage& image)
{
    return realsInMemory(image, byFastFloat);
}

tally realsFastFloatStreaming(blockStream& stream)
{
    return realsInBlocks(stream, byFastFloat);
}
#else
const bool haveFastFloat = false;

tally realsFastFloat(fileImage&)
{
    return {};
}

tally realsFastFloatStreaming(blockStream&)
{
    return {};
}
#endif

// ---------------------------------------------------------------- lines

namespace {

// `count` bytes to characters with the widest copy of this processor; the
// copies may store up to 63 characters and read up to 63 bytes past `count`
// (the limits' buffers have the room).
using widener = void (*)(wchar_t* out, const unsigned char* in, std::size_t count);

[[maybe_unused]] void widenPlain(wchar_t* out, const unsigned char* in, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<wchar_t>(in[i]);
    }
}

#if defined(TOKENFILE_SSE2)
void widenSse2(wchar_t* out, const unsigned char* in, std::size_t count)
{
    for (std::size_t done = 0; done < count; done += 16) {
        tokenfile::stream::widenSixteen(out + done, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)));
    }
}
#endif

#if defined(TOKENFILE_WIDE_PATHS)
[[gnu::target("avx2")]] void widenAvx2(wchar_t* out, const unsigned char* in, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        if constexpr (sizeof(wchar_t) == 2) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), _mm256_cvtepu8_epi16(bytes));
            done += 16;
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), _mm256_cvtepu8_epi32(bytes));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done + 8),
                                _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)));
            done += 16;
        }
    }
}

[[gnu::target("avx512f,avx512bw")]] void widenAvx512(wchar_t* out, const unsigned char* in, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        if constexpr (sizeof(wchar_t) == 2) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
            _mm512_storeu_si512(out + done, _mm512_maskz_cvtepu8_epi16(~0U, bytes));
            done += 32;
        } else {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
            _mm512_storeu_si512(out + done, _mm512_maskz_cvtepu8_epi32(0xFFFF, bytes));
            done += 16;
        }
    }
}
#endif

// The line feed among `count` bytes: memchr, and the benchmark's own
// search, 32 bytes a step with AVX2. glibc's memchr sets up more per call
// than short lines repay; Wine's is a plain loop, which no limit should be
// held to, so under Windows only the own search races where AVX2 is there.
inline const void* findFeedMemchr(const unsigned char* in, std::size_t count)
{
    return std::memchr(in, '\n', count);
}

#if defined(TOKENFILE_WIDE_PATHS)
[[gnu::target("avx2,bmi")]] const void* findFeedAvx2(const unsigned char* in, std::size_t count)
{
    const __m256i feed = _mm256_set1_epi8('\n');
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const auto marks = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, feed)));
        if (marks != 0) {
            return in + done + _tzcnt_u32(marks);
        }
    }
    return std::memchr(in + done, '\n', count - done);
}

bool haveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// Ends the piece of `filled` characters in `buffer` and counts it; the
// characters of the next piece: none.
inline std::size_t endPiece(tally& t, wchar_t* buffer, std::size_t filled)
{
    buffer[filled] = L'\0';
    addPiece(t, buffer);
    return 0;
}

// What find() chose, found at its first use: the library's probe sets its
// level at load, from another source file, whose turn among the files made
// at load is not known.
template <typename Chosen, Chosen (*find)()>
const Chosen& chosenAtFirstUse()
{
    static const Chosen found = find();
    return found;
}

struct widestCopy {
    widener copy;
    const char* name;
};

// The widest copy of the level that the library's own probe gives, so that
// the limit and getLine widen alike.
widestCopy findWidest()
{
    using tokenfile::platform::cpuLevel;
#if defined(TOKENFILE_WIDE_PATHS)
    switch (tokenfile::platform::bestLevel()) {
    case cpuLevel::avx512: return {widenAvx512, "AVX-512"};
    case cpuLevel::avx2: return {widenAvx2, "AVX2"};
    default: break;
    }
#endif
#if defined(TOKENFILE_SSE2)
    return {widenSse2, "SSE2"};
#else
    return {widenPlain, "plain"};
#endif
}

const widestCopy& widest()
{
    return chosenAtFirstUse<widestCopy, findWidest>();
}

} // namespace

const char* widestCopyName()
{
    return widest().name;
}

std::string processorName()
{
    std::string name;
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12] = {};
    if (__get_cpuid(0x80000000U, &regs[0], &regs[1], &regs[2], &regs[3]) && regs[0] >= 0x80000004U) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            __get_cpuid(0x80000002U + leaf, &regs[4 * leaf], &regs[4 * leaf + 1], &regs[4 * leaf + 2],
                        &regs[4 * leaf + 3]);
        }
        name.assign(reinterpret_cast<const char*>(regs), sizeof regs);
        name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
    }
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        // The family and model as the processor's vendor numbers them.
        const unsigned family = ((eax >> 8) & 0xF) + (((eax >> 8) & 0xF) == 0xF ? (eax >> 20) & 0xFF : 0);
        const unsigned model = ((eax >> 4) & 0xF) | ((eax >> 12) & 0xF0);
        name += ", family " + std::to_string(family) + " model " + std::to_string(model);
    }
#endif
    return name.empty() ? "unknown" : name;
}

const char* levelName()
{
    switch (tokenfile::platform::bestLevel()) {
    case tokenfile::platform::cpuLevel::plain: return "plain";
    case tokenfile::platform::cpuLevel::sse2: return "sse2";
    case tokenfile::platform::cpuLevel::avx2: return "avx2";
    case tokenfile::platform::cpuLevel::avx512: return "avx512";
    }
    return "?";
}

std::vector<lineFeedSearch> lineFeedSearches()
{
    std::vector<lineFeedSearch> searches;
#if defined(TOKENFILE_WIDE_PATHS)
    // Only at a level that has it: a limit runs what the level runs.
    if (haveAvx2() && tokenfile::platform::bestLevel() >= tokenfile::platform::cpuLevel::avx2) {
        searches.push_back(lineFeedSearch::avx2);
    }
#endif
#if defined(_WIN32)
    if (!searches.empty()) {
        return searches; // Wine's memchr is a byte loop
    }
#endif
    searches.push_back(lineFeedSearch::memchr);
    return searches;
}

const char* searchName(lineFeedSearch search)
{
    return search == lineFeedSearch::avx2 ? "AVX2 line-feed search" : "memchr";
}

namespace {

template <const void* (*findFeed)(const unsigned char*, std::size_t)>
tally linesInMemory(fileImage& image, wchar_t* buffer, std::size_t size)
{
    tally t;
    if (!image.load()) {
        return t;
    }
    const widener copy = widest().copy;
    const std::size_t room = size - 1;
    const auto* next = reinterpret_cast<const unsigned char*>(image.data());
    const unsigned char* const end = next + image.size();
    while (next != end) {
        std::size_t length = std::min<std::size_t>(room, static_cast<std::size_t>(end - next));
        if (const void* feed = findFeed(next, length)) {
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - next) + 1;
        }
        copy(buffer, next, length);
        buffer[length] = L'\0';
        next += length;
        addPiece(t, buffer);
    }
    return t;
}

template <const void* (*findFeed)(const unsigned char*, std::size_t)>
tally linesInBlocks(blockStream& stream, wchar_t* buffer, std::size_t size)
{
    tally t;
    if (!stream.open()) {
        return t;
    }
    const widener copy = widest().copy;
    const std::size_t room = size - 1;
    const auto* const start = reinterpret_cast<const unsigned char*>(stream.start());
    std::size_t filled = 0; // of the piece being made
    for (;;) {
        const std::size_t count = stream.next();
        if (count == 0) {
            break;
        }
        const auto* next = start;
        const unsigned char* const end = start + count;
        while (next != end) {
            std::size_t length = std::min<std::size_t>(room - filled, static_cast<std::size_t>(end - next));
            const void* const feed = findFeed(next, length);
            if (feed != nullptr) {
                length = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - next) + 1;
            }
            copy(buffer + filled, next, length);
            filled += length;
            next += length;
            if (feed != nullptr || filled == room) {
                filled = endPiece(t, buffer, filled);
            }
        }
    }
    if (filled != 0) {
        endPiece(t, buffer, filled);
    }
    stream.close();
    return t;
}

#if defined(_WIN32)
// The first line feed, CR or Ctrl-Z among `count` bytes, or nullptr: a
// reader through text mode must stop at each, so its search looks for the
// three in one pass.
[[maybe_unused]] const unsigned char* findStopPlain(const unsigned char* in, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (in[i] == '\n' || in[i] == '\r' || in[i] == 0x1A) {
            return in + i;
        }
    }
    return nullptr;
}

#if defined(TOKENFILE_SSE2)
[[maybe_unused]] const unsigned char* findStopSse2(const unsigned char* in, std::size_t count)
{
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i z = _mm_set1_epi8(0x1A);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, cr)),
                                           _mm_cmpeq_epi8(bytes, z));
        const auto marks = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (marks != 0) {
            return in + done + std::countr_zero(marks);
        }
    }
    return findStopPlain(in + done, count - done);
}
#endif

#if defined(TOKENFILE_WIDE_PATHS)
[[gnu::target("avx2,bmi")]] const unsigned char* findStopAvx2(const unsigned char* in, std::size_t count)
{
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i z = _mm256_set1_epi8(0x1A);
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i stops = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, feed), _mm256_cmpeq_epi8(bytes, cr)), _mm256_cmpeq_epi8(bytes, z));
        const auto marks = static_cast<unsigned>(_mm256_movemask_epi8(stops));
        if (marks != 0) {
            return in + done + _tzcnt_u32(marks);
        }
    }
    return findStopPlain(in + done, count - done);
}
#endif

using stopSearch = const unsigned char* (*)(const unsigned char*, std::size_t);

struct textModeSearch {
    stopSearch find;
    const char* name;
};

textModeSearch findTextModeSearch()
{
#if defined(TOKENFILE_WIDE_PATHS)
    if (haveAvx2() && tokenfile::platform::bestLevel() >= tokenfile::platform::cpuLevel::avx2) {
        return {findStopAvx2, "AVX2 line-feed, CR and Ctrl-Z search"};
    }
#endif
#if defined(TOKENFILE_SSE2)
    return {findStopSse2, "SSE2 line-feed, CR and Ctrl-Z search"};
#else
    return {findStopPlain, "line-feed, CR and Ctrl-Z byte loop"};
#endif
}

const textModeSearch& textModeSearchNow()
{
    return chosenAtFirstUse<textModeSearch, findTextModeSearch>();
}
#endif

} // namespace

#if defined(_WIN32)
const char* textModeSearchName()
{
    return textModeSearchNow().name;
}

namespace {

// One character more of the piece, which ends when the room is full: the
// new count. Only the CRs that text mode keeps come here.
[[gnu::noinline]] std::size_t putChar(tally& t, wchar_t* buffer, std::size_t filled, std::size_t room, wchar_t c)
{
    buffer[filled++] = c;
    return filled == room ? endPiece(t, buffer, filled) : filled;
}

// linesInBlocks through text mode: the usual path is that loop's, and a
// search that stops at a CR or a Ctrl-Z leaves it.
template <stopSearch find>
tally linesInTextBlocks(blockStream& stream, wchar_t* buffer, std::size_t size)
{
    tally t;
    if (!stream.open()) {
        return t;
    }
    const widener copy = widest().copy;
    const std::size_t room = size - 1;
    const auto* const start = reinterpret_cast<const unsigned char*>(stream.start());
    std::size_t filled = 0; // of the piece being made
    bool heldCr = false;    // a block ended with a CR: the next byte decides it
    bool ended = false;     // a Ctrl-Z
    while (!ended) {
        const std::size_t count = stream.next();
        if (count == 0) {
            break;
        }
        const auto* next = start;
        const unsigned char* const end = start + count;
        if (heldCr) {
            heldCr = false;
            if (*next != '\n') {
                filled = putChar(t, buffer, filled, room, L'\r');
            }
        }
        while (next != end) {
            std::size_t length = std::min<std::size_t>(room - filled, static_cast<std::size_t>(end - next));
            const unsigned char* const stop = find(next, length);
            if (stop != nullptr && *stop != '\n') [[unlikely]] {
                length = static_cast<std::size_t>(stop - next);
                copy(buffer + filled, next, length);
                filled += length;
                next = stop + 1;
                if (*stop == 0x1A) {
                    ended = true;
                    break;
                }
                // A CR: dropped before a line feed, kept before anything else.
                if (next == end) {
                    heldCr = true;
                } else if (*next != '\n') {
                    filled = putChar(t, buffer, filled, room, L'\r');
                }
                continue;
            }
            if (stop != nullptr) {
                length = static_cast<std::size_t>(stop - next) + 1;
            }
            copy(buffer + filled, next, length);
            filled += length;
            next += length;
            if (stop != nullptr || filled == room) {
                filled = endPiece(t, buffer, filled);
            }
        }
    }
    if (heldCr) {
        filled = putChar(t, buffer, filled, room, L'\r');
    }
    if (filled != 0) {
        endPiece(t, buffer, filled);
    }
    stream.close();
    return t;
}

} // namespace

tally linesStreamingTextMode(blockStream& stream, wchar_t* buffer, std::size_t size)
{
    const stopSearch find = textModeSearchNow().find;
#if defined(TOKENFILE_WIDE_PATHS)
    if (find == findStopAvx2) {
        return linesInTextBlocks<findStopAvx2>(stream, buffer, size);
    }
#endif
#if defined(TOKENFILE_SSE2)
    if (find == findStopSse2) {
        return linesInTextBlocks<findStopSse2>(stream, buffer, size);
    }
#endif
    return linesInTextBlocks<findStopPlain>(stream, buffer, size);
}
#endif

tally linesLimit(fileImage& image, wchar_t* buffer, std::size_t size, lineFeedSearch search)
{
#if defined(TOKENFILE_WIDE_PATHS)
    if (search == lineFeedSearch::avx2) {
        return linesInMemory<findFeedAvx2>(image, buffer, size);
    }
#endif
    (void)search;
    return linesInMemory<findFeedMemchr>(image, buffer, size);
}

tally linesStreaming(blockStream& stream, wchar_t* buffer, std::size_t size, lineFeedSearch search)
{
#if defined(TOKENFILE_WIDE_PATHS)
    if (search == lineFeedSearch::avx2) {
        return linesInBlocks<findFeedAvx2>(stream, buffer, size);
    }
#endif
    (void)search;
    return linesInBlocks<findFeedMemchr>(stream, buffer, size);
}

} // namespace bench
