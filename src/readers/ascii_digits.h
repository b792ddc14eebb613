#pragma once
// Runs of ASCII digits read from the stream's buffer: eight a step in a
// 64-bit word, and an integer's run of up to fifteen in one SSE2 step.
//
// Eight digits a step, by SWAR arithmetic in one 64-bit word, as in
// D. Lemire's fast_float and "Number Parsing at a Gigabyte per Second",
// Software: Practice and Experience 51(8), 2021: the digits are tested
// together, combined pairwise (times 10 plus the next), and the four pairs
// then combined by two multiplications with packed powers of 100.

#include "platform/cpu_features.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tokenfile {

// The value of eight ASCII digits, the first in memory the most significant
// (little-endian machines).
inline std::uint32_t eightDigitsValue(std::uint64_t word) noexcept
{
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8);
    word = (((word & 0x000000FF000000FFULL) * 0x000F424000000064ULL)
            + (((word >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL))
        >> 32;
    return static_cast<std::uint32_t>(word);
}

// Marks the bytes of `word` that are not ASCII digits; the lowest mark is
// exact, those above it can be false.
inline std::uint64_t nonDigits(std::uint64_t word) noexcept
{
    return ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
}

// The value of the run of fewer than four ASCII digits that starts `word`
// (the four bytes from the run's first, little-endian), and the run's
// length; nothing when the four bytes are all digits.
struct shortRun {
    std::uint32_t value;
    unsigned length;
};
inline bool takeShortRun(std::uint32_t word, shortRun& run) noexcept
{
    // The bytes above the four are zeros, which end any run there.
    const std::uint64_t marks = nonDigits(word);
    run.length = static_cast<unsigned>(std::countr_zero(marks)) / 8;
    if (run.length == 4) {
        return false;
    }
    // The digits move to the top of the four bytes, zeros fill the places
    // before them; the bytes after the run move out. No byte borrows from
    // a digit's, so the subtraction leaves the digits' bytes exact.
    const auto digits = static_cast<std::uint32_t>(std::uint64_t{word - 0x30303030U} << (32 - 8 * run.length));
    const std::uint32_t pairs = digits * 10 + (digits >> 8); // digit pairs in bytes 0 and 2
    run.value = (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
    return true;
}

// Runs of this many digits fit 64 bits exactly.
inline constexpr std::ptrdiff_t longestExactRun = 19;

inline constexpr std::uint64_t powersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Whose run takeAsciiDigits() takes: an integer's, whose run most often
// ends one or two digits after a full step of eight (nine or ten digits), or
// a real number's part, whose runs have every length.
enum class digitRun { integer, realPart };

// Takes the run of ASCII digits from `next` on into `digits` (times ten per
// digit, plus the digit; more than longestExactRun wrap) and returns where
// it ends. An integer's one or two digits after a full step are taken one
// by one, which is shorter than moving them into place and converting them
// as a word; but it branches on the run's length, which the parts of real
// numbers would mispredict.
template <digitRun run = digitRun::realPart>
[[gnu::always_inline]] inline const unsigned char* takeAsciiDigits(const unsigned char* next,
                                                                   const unsigned char* limit,
                                                                   std::uint64_t& digits) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        // Up to eight digits per step, from eight bytes of the buffer.
        while (limit - next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, next, sizeof word);
            const std::uint64_t marks = nonDigits(word);
            if (marks == 0) {
                digits = digits * 100000000U + eightDigitsValue(word);
                next += 8;
                continue;
            }
            const auto count = static_cast<unsigned>(std::countr_zero(marks)) / 8;
            if (run == digitRun::integer && count <= 2) {
                if (count != 0) {
                    digits = digits * 10 + static_cast<unsigned>(next[0] - '0');
                    if (count == 2) {
                        digits = digits * 10 + static_cast<unsigned>(next[1] - '0');
                    }
                }
            } else if (count != 0) {
                // The digits move to the low end of the number, '0's fill
                // the places before them.
                word = (word << (64 - 8 * count)) | (0x3030303030303030ULL >> (8 * count));
                digits = digits * powersOfTen[count] + eightDigitsValue(word);
            }
            return next + count;
        }
    }
    for (; next != limit; ++next) {
        const unsigned digit = static_cast<unsigned>(*next) - '0';
        if (digit > 9) {
            break;
        }
        digits = digits * 10 + digit;
    }
    return next;
}

// Skips the run of ASCII digits from `next` on, eight a step; where it ends.
inline const unsigned char* skipAsciiDigits(const unsigned char* next, const unsigned char* limit) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; limit - next >= 8; next += 8) {
            std::uint64_t word;
            std::memcpy(&word, next, sizeof word);
            if (const std::uint64_t marks = nonDigits(word); marks != 0) {
                return next + std::countr_zero(marks) / 8;
            }
        }
    }
    while (next != limit && static_cast<unsigned>(*next) - '0' <= 9) {
        ++next;
    }
    return next;
}

// Takes the run of ASCII digits from `next` on into `value` while it is at
// most `ceiling` (below 2^32), and skips the rest of the run; where the run
// ends. `value` is then exact, or above `ceiling` however long the run.
inline const unsigned char* takeDigitsUpTo(const unsigned char* next, const unsigned char* limit, std::uint64_t ceiling,
                                           std::uint64_t& value) noexcept
{
    // Nine digits more keep a value of at most 2^32 within 64 bits.
    while (value <= ceiling) {
        const unsigned char* const stop = limit - next > 9 ? next + 9 : limit;
        const unsigned char* const end = takeAsciiDigits<digitRun::integer>(next, stop, value);
        if (end != stop || end == limit) {
            return end;
        }
        next = end;
    }
    return skipAsciiDigits(next, limit);
}

#if defined(TOKENFILE_SSE2)
namespace vectorDigits {

// The inverse of an odd number modulo 2^64, by Newton's iteration (each
// step doubles the bits that are right; an odd number is its own inverse
// modulo 8).
constexpr std::uint64_t inverse(std::uint64_t odd) noexcept
{
    std::uint64_t x = odd;
    for (int i = 0; i < 5; ++i) {
        x *= 2 - odd * x;
    }
    return x;
}

// The inverses of 5^0 to 5^16 modulo 2^64. A multiple of 10^k shifted right
// by k places is a multiple of 5^k, which the k-th turns into the quotient
// exactly: a division by 10^k by a shift and a multiplication.
inline constexpr auto inverseFivePowers = [] {
    struct table {
        std::uint64_t at[17];
    } powers{};
    std::uint64_t five = 1;
    for (auto& p : powers.at) {
        p = inverse(five);
        five *= 5;
    }
    return powers;
}();

// Sixteen bytes of 0xFF then sixteen of 0: the sixteen from 16 - n on keep
// the first n bytes of a vector.
alignas(32) inline constexpr unsigned char prefixMasks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

} // namespace vectorDigits

// The run of ASCII digits at the front of the sixteen bytes at `next`, all
// of which must be readable: its length, and, when it is shorter than
// sixteen, its value in `digits` (otherwise a value of no use). The bytes
// are tested and the run's digits combined in one vector, so that the
// number followed by zeros up to sixteen places, n * 10^(16 - length),
// comes out whole; an exact division then leaves n.
[[gnu::always_inline]] inline unsigned takeShortDigitRun(const unsigned char* next, std::uint64_t& digits) noexcept
{
    // The length first: the next token's start waits for it. The ASCII
    // digit test, sixteen bytes at once in two steps: adding 0x50 moves
    // '0' to '9' to the ten lowest signed bytes, -128 to -119, and every
    // other byte above them. The mask has sixteen bits, so its complement
    // is never zero; the builtin, unlike std::countr_zero, spares the test
    // for that. No branch on the length, which varies from number to number.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const __m128i isDigit = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x50)), _mm_set1_epi8(-118));
    const auto length = static_cast<unsigned>(__builtin_ctz(~static_cast<unsigned>(_mm_movemask_epi8(isDigit))));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const std::size_t zeros = 16 - length;
    // The value: the run's digits kept, and combined by multiply-adds with
    // (10, 1), (100, 1) and (10000, 1) in 16-bit lanes, the earlier digit
    // the more significant one.
    const __m128i run =
        _mm_and_si128(values, _mm_loadu_si128(reinterpret_cast<const __m128i*>(vectorDigits::prefixMasks + zeros)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(run, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(run, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
    // The low eight bytes through a store, which 32-bit x86 has as well (a
    // single move on x64, like _mm_cvtsi128_si64, which it lacks).
    std::uint64_t halves = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&halves), eights);
    const std::uint64_t padded = (halves & 0xFFFFFFFFU) * 100000000U + (halves >> 32);
    digits = (padded >> zeros) * vectorDigits::inverseFivePowers.at[zeros];
    return length;
}
#endif

} // namespace tokenfile
