// Each reader's limit: the least work a program needs for the same file.

#include "reader_limits.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The library's own widening, so that the limit's copy is the one getLine
// has.
#include "platform/line_copy.h"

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

// How many of the word's bytes, from its first in memory, are digits.
// Only the lowest non-digit needs to be exact: a carry from a byte of 0xFA
// or more (never a digit) can only reach the bytes after it.
unsigned leadingDigits(std::uint64_t word)
{
    const std::uint64_t high = eachByte(0xF0);
    const std::uint64_t off = ((word & high) ^ eachByte(0x30)) | (((word + eachByte(0x06)) & high) ^ eachByte(0x30));
    const std::uint64_t marks = (((off & eachByte(0x7F)) + eachByte(0x7F)) | off) & eachByte(0x80);
    return static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

// The value of the word's first `count` (1 to 8) bytes, all digits.
std::uint64_t digitsValue(std::uint64_t word, unsigned count)
{
    // The digits to the top, zeros in front of them.
    word = (word << (8 * (8 - count))) & eachByte(0x0F);
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
    return (word * 10000 + (word >> 32)) & 0xFFFFFFFFULL;
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\n';
}

} // namespace

tally integersLimit(fileImage& image)
{
    tally t;
    if (!image.load()) {
        return t;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(image.data());
    const unsigned char* const end = p + image.size();
    for (;;) {
        while (p != end && isBlank(*p)) {
            ++p;
        }
        if (p == end) {
            break;
        }
        // The lengths are taken by branches, not by arithmetic, so that
        // the processor can run ahead to the next number while this one is
        // converted: a pointer advanced by a computed count would chain
        // every number to the one before.
        std::uint64_t value;
        const unsigned first = p[0] - '0';
        if (first < 10 && static_cast<unsigned>(p[1] - '0') >= 10) {
            value = first;
            p += 1;
        } else {
            const std::uint64_t word = loadWord(p);
            const unsigned count = leadingDigits(word);
            if (count == 8) {
                // The ninth and tenth digits, one by one.
                value = digitsValue(word, 8);
                const unsigned ninth = p[8] - '0';
                const unsigned tenth = p[9] - '0';
                if (ninth >= 10) {
                    p += 8;
                } else if (tenth >= 10) {
                    value = value * 10 + ninth;
                    p += 9;
                } else if (static_cast<unsigned>(p[10] - '0') >= 10) {
                    value = value * 100 + ninth * 10 + tenth;
                    p += 10;
                } else {
                    break;
                }
                if (value > 2147483647U) {
                    break;
                }
            } else if (count != 0) {
                value = digitsValue(word, count);
                p += count;
            } else {
                break;
            }
        }
        ++t.items;
        t.sum += static_cast<std::uint32_t>(value);
    }
    return t;
}

// ---------------------------------------------------------------- reals

tally realsLimit(fileImage& image)
{
    tally t;
    if (!image.load()) {
        return t;
    }
    const char* next = image.data();
    const char* const end = next + image.size();
    for (;;) {
        while (next != end && isBlank(static_cast<unsigned char>(*next))) {
            ++next;
        }
        double value = 0;
        const auto result = std::from_chars(next, end, value);
        if (result.ec != std::errc()) {
            break;
        }
        next = result.ptr;
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        ++t.items;
        t.sum += bits;
    }
    return t;
}

// ---------------------------------------------------------------- lines

namespace {

// `count` bytes to characters, storing nothing past them.
inline void widen(wchar_t* out, const unsigned char* in, std::size_t count)
{
#if defined(TOKENFILE_SSE2)
    using tokenfile::platform::widenFour;
    using tokenfile::platform::widenSixteen;
    const auto sixteen = [](const unsigned char* from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    };
    if (count >= 16) {
        std::size_t done = 0;
        for (; done + 16 <= count; done += 16) {
            widenSixteen(out + done, sixteen(in + done));
        }
        if (done != count) {
            widenSixteen(out + count - 16, sixteen(in + count - 16));
        }
        return;
    }
    if (count >= 4) {
        // Two to four overlapping stores of four.
        widenFour(out, in);
        if (count >= 8) {
            widenFour(out + 4, in + 4);
        }
        if (count >= 12) {
            widenFour(out + 8, in + 8);
        }
        widenFour(out + count - 4, in + count - 4);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<wchar_t>(in[i]);
    }
}

} // namespace

tally linesLimit(fileImage& image, wchar_t* buffer, std::size_t size)
{
    tally t;
    if (!image.load()) {
        return t;
    }
    const std::size_t room = size - 1;
    const auto* next = reinterpret_cast<const unsigned char*>(image.data());
    const unsigned char* const end = next + image.size();
    while (next != end) {
        std::size_t length = std::min<std::size_t>(room, static_cast<std::size_t>(end - next));
        if (const void* feed = std::memchr(next, '\n', length)) {
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - next) + 1;
        }
        widen(buffer, next, length);
        buffer[length] = L'\0';
        next += length;
        addPiece(t, buffer);
    }
    return t;
}

} // namespace bench
