#pragma once
// Runs of ASCII digits read from the stream's buffer: a word of digits a
// step, and an integer's run of up to fifteen in one SSE2 step.
//
// A word a step, by SWAR arithmetic, as in D. Lemire's fast_float and
// "Number Parsing at a Gigabyte per Second", Software: Practice and
// Experience 51(8), 2021: the digits are tested together, combined pairwise
// (times 10 plus the next), and the pairs then combined by multiplications
// with packed powers of 100. The word is a general register's width: eight
// digits on 64-bit targets, four on 32-bit ones, where eight would take
// register pairs and three multiplications a product.

#include "platform/cpu_features.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tokenfile {

#if defined(TOKENFILE_WORD64)
using digitWord = std::uint64_t;
#else
using digitWord = std::uint32_t;
#endif

// `byte` in each byte of a word.
template <class Word>
constexpr Word eachByte(unsigned char byte) noexcept
{
    return static_cast<Word>(~Word{0} / 0xFF * byte);
}

// The value of four digits, one a byte (0 to 9), the first in memory the
// most significant (little-endian machines).
inline std::uint32_t fourDigitsValue(std::uint32_t digits) noexcept
{
    const std::uint32_t pairs = digits * 10 + (digits >> 8); // digit pairs in bytes 0 and 2
    return (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
}

// The value of a word of ASCII digits, the first in memory the most
// significant: eight in a 64-bit word, four in a 32-bit one.
inline std::uint32_t wordDigitsValue(std::uint64_t word) noexcept
{
    word -= eachByte<std::uint64_t>('0');
    word = word * 10 + (word >> 8);
    word = (((word & 0x000000FF000000FFULL) * 0x000F424000000064ULL)
            + (((word >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL))
        >> 32;
    return static_cast<std::uint32_t>(word);
}
inline std::uint32_t wordDigitsValue(std::uint32_t word) noexcept
{
    return fourDigitsValue(word - eachByte<std::uint32_t>('0'));
}

// Marks the bytes of `word` that are not ASCII digits; the lowest mark is
// exact, those above it can be false.
template <class Word>
inline Word nonDigits(Word word) noexcept
{
    return ((word + eachByte<Word>(0x46)) | (word - eachByte<Word>('0'))) & eachByte<Word>(0x80);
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
    // No mark at all gives a length of four.
    run.length = static_cast<unsigned>(std::countr_zero(nonDigits(word))) / 8;
    if (run.length == 4) {
        return false;
    }
    // The digits move to the top of the four bytes, zeros fill the places
    // before them; the bytes after the run move out. No byte borrows from
    // a digit's, so the subtraction leaves the digits' bytes exact.
    const auto digits = static_cast<std::uint32_t>(std::uint64_t{word - 0x30303030U} << (32 - 8 * run.length));
    run.value = fourDigitsValue(digits);
    return true;
}

// Runs of this many digits fit 64 bits exactly.
inline constexpr std::ptrdiff_t longestExactRun = 19;

// In the word's width: on 32-bit targets a step's product is then 64 by 32
// bits.
inline constexpr digitWord powersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Whose run takeAsciiDigits() takes: an integer's, whose run most often
// ends one or two digits after a full step (nine or ten digits, in steps of
// eight or of four), or a real number's part, whose runs have every length.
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
        // Up to a word of digits per step, from a word of the buffer.
        constexpr std::ptrdiff_t perWord = sizeof(digitWord);
        while (limit - next >= perWord) {
            digitWord word;
            std::memcpy(&word, next, sizeof word);
            const digitWord marks = nonDigits(word);
            if (marks == 0) {
                digits = digits * powersOfTen[perWord] + wordDigitsValue(word);
                next += perWord;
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
                word = (word << (8 * (sizeof word - count))) | (eachByte<digitWord>('0') >> (8 * count));
                digits = digits * powersOfTen[count] + wordDigitsValue(word);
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

// Skips the run of ASCII digits from `next` on, a word a step; where it
// ends.
inline const unsigned char* skipAsciiDigits(const unsigned char* next, const unsigned char* limit) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; limit - next >= static_cast<std::ptrdiff_t>(sizeof(digitWord)); next += sizeof(digitWord)) {
            digitWord word;
            std::memcpy(&word, next, sizeof word);
            if (const digitWord marks = nonDigits(word); marks != 0) {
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
// exactly: a division by 10^k by a shift and a multiplication. Their low
// halves are the inverses modulo 2^32, for quotients below 2^32.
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
#if defined(TOKENFILE_WORD64)
    // The low eight bytes through a store, a single move on x64 (like
    // _mm_cvtsi128_si64).
    std::uint64_t halves = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&halves), eights);
    const std::uint64_t padded = (halves & 0xFFFFFFFFU) * 100000000U + (halves >> 32);
    digits = (padded >> zeros) * vectorDigits::inverseFivePowers.at[zeros];
#else
    // 32-bit words: the two halves of eight digits from their lanes, each
    // divided in 32 bits. With eight zeros or more the second half is zero
    // and the first holds the run followed by zeros - 8 of them; with
    // fewer, the first holds digits only, scaled by 10^(8 - zeros), and the
    // second the rest of the run followed by all the zeros.
    const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    const std::size_t secondZeros = zeros < 8 ? zeros : 8;
    const std::size_t firstZeros = zeros - secondZeros;
    const auto inverse = [](std::size_t k) {
        return static_cast<std::uint32_t>(vectorDigits::inverseFivePowers.at[k]);
    };
    digits = std::uint64_t{(first >> firstZeros) * inverse(firstZeros)} * powersOfTen[8 - secondZeros]
        + (second >> secondZeros) * inverse(secondZeros);
#endif
    return length;
}
#endif

} // namespace tokenfile
