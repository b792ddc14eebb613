#pragma once
// Runs of ASCII digits read from the stream's buffer up to eight at a time.
//
// Eight digits a step, by SWAR arithmetic in one 64-bit word, as in
// D. Lemire's fast_float and "Number Parsing at a Gigabyte per Second",
// Software: Practice and Experience 51(8), 2021: the digits are tested
// together, combined pairwise (times 10 plus the next), and the four pairs
// then combined by two multiplications with packed powers of 100.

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

// Runs of this many digits fit 64 bits exactly.
inline constexpr std::ptrdiff_t longestExactRun = 19;

inline constexpr std::uint64_t powersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Takes the run of ASCII digits from `next` on into `digits` (times ten per
// digit, plus the digit; more than longestExactRun wrap) and returns where
// it ends. `lastTwoByDigit` takes one or two digits left after a full step
// one by one: fewer instructions for the ninth and tenth digits of an
// integer, but a branch on the run's length, which the runs of a real
// number's parts, of every length, would mispredict.
template <bool lastTwoByDigit = false>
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
            if (lastTwoByDigit && count <= 2) {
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

} // namespace tokenfile
