#pragma once
// The real token's one scanner: it takes the token's characters, from the
// stream's buffer in runs or one at a time, decides where the token ends and
// keeps what its value needs in a fixed amount of state, however long the
// token is.
//
// A token is digits, then optionally '.' and digits, then, when anything has
// been taken, optionally 'e' or 'E' and digits. Its value is what strtod in
// the "C" locale gives for the whole token. Digits are ASCII only.

#include "readers/ascii_digits.h"
#include "readers/token_rules.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>

namespace tokenfile {

// Significant digits kept for the conversion. Every double and every
// midpoint between two neighbouring doubles has at most 768 significant
// decimal digits (the longest, near the smallest subnormal, is an odd
// multiple of 2^-1075, that is odd * 5^1075 / 10^1075 with odd < 2^54:
// 54 log10 2 + 1075 log10 5 < 768). So with this many digits kept, no
// such point lies strictly between the kept prefix and the prefix plus
// one unit of its last digit; the digits dropped after them only matter
// as "zero or not", which one more non-zero digit stands for.
inline constexpr std::size_t keptDigits = 800;

// The significant digits after the first 19, kept as text up to keptDigits
// in all, and whether any digit dropped after them was not zero. An object
// of its own, apart from the scanner, so that the scanner is a few counters
// and the long text stays out of the usual token's way.
struct decimalTail {
    void keep(const char* digits, std::size_t count) noexcept;

    std::size_t count = 0;
    bool dropped = false;
    char digits[keptDigits - longestExactRun];
};

// The counters of a scan saturate instead of overflowing, whatever the
// token's length.
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// A decimal number as a scan holds it: `digits`, its first
// min(significant, 19) significant digits, followed by the tail's, times
// 10^exponent.
struct scannedDecimal {
    std::uint64_t digits;
    std::int64_t significant;
    std::int64_t exponent;
    const decimalTail* tail;

    // True when the significant digits all fit `digits`, as in the usual
    // number.
    bool exact() const noexcept { return significant <= longestExactRun; }
};

class decimalScanner {
public:
    // `tail` takes the digits beyond the first 19; it must outlive the
    // scanner.
    explicit decimalScanner(decimalTail& tail) noexcept : m_Tail(tail) {}

    // Takes `c` when it continues the token; false when it ends it.
    bool take(wint_t c) noexcept
    {
        if (isAsciiDigit(c)) {
            digit(static_cast<unsigned>(c - L'0'));
            m_Taken = true;
            return true;
        }
        if (c == L'.' && m_Part == part::integer) {
            m_Part = part::fraction;
            m_Taken = true;
            return true;
        }
        if ((c == L'e' || c == L'E') && m_Taken && m_Part != part::exponent) {
            m_Part = part::exponent;
            return true;
        }
        return false;
    }

    // What takeAscii() does with significant digits past the first 19.
    enum class longRuns {
        kept,   // the tail keeps them, and number() is the token's
        counted // counted only: number() holds while exact(), and a longer
                // token must be read again with them kept
    };

    // Takes the token from `next` on, the ASCII way; where it stops: at
    // `limit`, at a byte of 0x80 or more (which may continue the token as
    // another character) or at the ASCII character that ends it. Only a
    // token that stops at such an ASCII character is whole.
    template <longRuns runs = longRuns::kept>
    [[gnu::always_inline]] const unsigned char* takeAscii(const unsigned char* next,
                                                          const unsigned char* limit) noexcept
    {
        next = mantissaRun<runs>(next, limit);
        if (next != limit && *next == '.') {
            m_Part = part::fraction;
            m_Taken = true;
            next = mantissaRun<runs>(next + 1, limit);
        }
        return exponentRun(next, limit);
    }

    // Takes what the buffer holds of the token from `next` on, the ASCII
    // way, from wherever the scan stands (after take() or an earlier run),
    // so that a long token goes on from block to block in runs; where it
    // stops, as takeAscii().
    const unsigned char* continueAscii(const unsigned char* next, const unsigned char* limit) noexcept
    {
        switch (m_Part) {
        case part::integer: return takeAscii(next, limit);
        case part::fraction: next = mantissaRun<longRuns::kept>(next, limit); return exponentRun(next, limit);
        case part::exponent: break;
        }
        return exponentDigits(next, limit);
    }

    // True when the significant digits all fit the 64-bit part, as in the
    // usual number.
    bool exact() const noexcept { return number().exact(); }

    // True when nothing has been taken: the token is empty.
    bool empty() const noexcept { return !m_Taken; }

    // The number taken so far; realValue() gives its value.
    scannedDecimal number() const noexcept
    {
        // No overflow: m_Exponent is never positive, m_Written never negative.
        return {m_Digits, m_Significant, m_Exponent + m_Written, &m_Tail};
    }

private:
    static constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

    enum class part { integer, fraction, exponent };

    void digit(unsigned d) noexcept
    {
        if (m_Part == part::exponent) {
            exponentDigit(d);
            return;
        }
        if (m_Part == part::fraction && m_Exponent != smallest) {
            --m_Exponent;
        }
        if (m_Significant == 0 && d == 0) {
            return; // leading zeros are not significant
        }
        if (m_Significant < longestExactRun) {
            m_Digits = m_Digits * 10 + d;
        } else {
            const char text = static_cast<char>('0' + d);
            m_Tail.keep(&text, 1);
        }
        if (m_Significant != largest) {
            ++m_Significant;
        }
    }

    void exponentDigit(unsigned d) noexcept
    {
        m_Written = m_Written > (largest - 9) / 10 ? largest : m_Written * 10 + d;
    }

    // The 'e' or 'E' at `next`, when it continues the token, and the
    // exponent's digits after it.
    [[gnu::always_inline]] const unsigned char* exponentRun(const unsigned char* next,
                                                            const unsigned char* limit) noexcept
    {
        if (next != limit && (*next == 'e' || *next == 'E') && m_Taken) {
            m_Part = part::exponent;
            next = exponentDigits(next + 1, limit);
        }
        return next;
    }

    [[gnu::always_inline]] const unsigned char* exponentDigits(const unsigned char* next,
                                                               const unsigned char* limit) noexcept
    {
        if constexpr (std::endian::native == std::endian::little) {
            // The usual exponent, of up to three digits, from four bytes at
            // once; a longer one is taken digit by digit, which saturates.
            if (m_Written == 0 && limit - next >= 4) {
                std::uint32_t word;
                std::memcpy(&word, next, sizeof word);
                shortRun run;
                if (takeShortRun(word, run)) {
                    m_Written = run.value;
                    return next + run.length;
                }
            }
        }
        for (; next != limit && isAsciiDigit(*next); ++next) {
            exponentDigit(static_cast<unsigned>(*next - '0'));
        }
        return next;
    }

    // A run of ASCII digits before or after the point.
    template <longRuns runs>
    [[gnu::always_inline]] const unsigned char* mantissaRun(const unsigned char* next,
                                                            const unsigned char* limit) noexcept
    {
        const unsigned char* const start = next;
        if (m_Significant == 0) {
            while (next != limit && *next == '0') {
                ++next; // leading zeros are not significant
            }
        }
        const unsigned char* const significant = next;
        std::uint64_t digits = m_Digits;
        next = takeAsciiDigits(next, limit, digits);
        const std::int64_t count = next - significant;
        if (runs == longRuns::counted || count <= longestExactRun - m_Significant) [[likely]] {
            m_Digits = digits; // exact in the usual number, else wrapped when only counted
        } else {
            m_Digits = splitLongRun(m_Digits, m_Significant, significant, count, m_Tail);
        }
        // A run in memory is shorter than 2^63 characters, so these sums
        // of lengths cannot overflow (one character at a time they
        // saturate).
        m_Significant += count;
        m_Taken = m_Taken || next != start;
        if (m_Part == part::fraction) {
            m_Exponent -= next - start;
        }
        return next;
    }

    // A run that takes the significant digits past 19: the 64-bit part
    // `digits` (of `significant` digits so far) takes what it still can
    // exactly, which this returns; the tail keeps the rest.
    [[gnu::cold]] static std::uint64_t splitLongRun(std::uint64_t digits, std::int64_t significant,
                                                    const unsigned char* run, std::int64_t count,
                                                    decimalTail& tail) noexcept;

    // The number is m_Digits (the first min(m_Significant, 19) significant
    // digits) followed by the tail's, times 10^(m_Exponent + m_Written):
    // m_Exponent counts down one per fraction digit, m_Written is the
    // number written after the 'e'.
    std::uint64_t m_Digits = 0;
    std::int64_t m_Significant = 0;
    std::int64_t m_Exponent = 0;
    std::int64_t m_Written = 0;
    part m_Part = part::integer;
    bool m_Taken = false;
    decimalTail& m_Tail;
};

} // namespace tokenfile
