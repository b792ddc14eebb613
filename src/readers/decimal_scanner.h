#pragma once
// The real token's one scanner: it takes the token's characters, from the
// stream's buffer in runs or one at a time, decides where the token ends and
// keeps what its value needs in a fixed amount of state, however long the
// token is.
//
// A token is digits, then optionally '.' and digits, then, when anything has
// been taken, optionally 'e' or 'E' and digits. Its value is what strtod in
// the "C" locale gives for the whole token. Digits are ASCII only.
//
// With signs (getReal's form) a token may also start with '+' or '-', the
// exponent's digits may follow a sign, and a token may be one of the words
// "inf", "infinity" and "nan" in any case after its sign; the scan then
// also says what makes a token malformed (flaw()).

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

// A scan's forms: getDouble's unsigned one; getReal's with signs and words;
// and between them the one that getReal's buffered path runs after a
// token's own sign, which takes a sign after the exponent mark only and
// keeps no more state than getDouble's.
enum class realForm { unsignedNumber, signedExponent, signedNumber };

// What makes a token of the signed form malformed, or keeps it from
// starting.
enum class realFlaw {
    none,
    notStarted,     // nothing taken: no sign, digit, point or word
    signAlone,      // a sign and no digit
    pointAlone,     // a point with no digit on either side
    exponentEmpty,  // an exponent mark with no digit after it
    unfinishedWord, // part of "infinity" or "nan"
};

// The run that splits past the 19th significant digit: the 64-bit part
// `digits` (of `significant` digits so far) takes what it still can
// exactly, which this returns; the tail keeps the rest.
[[gnu::cold]] std::uint64_t splitLongRun(std::uint64_t digits, std::int64_t significant, const unsigned char* run,
                                         std::int64_t count, decimalTail& tail) noexcept;

template <realForm form = realForm::unsignedNumber>
class decimalScanner {
    static constexpr bool withSigns = form == realForm::signedNumber;
    static constexpr bool withExponentSign = form != realForm::unsignedNumber;

public:
    // `tail` takes the digits beyond the first 19; it must outlive the
    // scanner.
    explicit decimalScanner(decimalTail& tail) noexcept : m_Tail(tail) {}

    // Takes `c` when it continues the token; false when it ends it.
    bool take(wint_t c) noexcept
    {
        if constexpr (withSigns) {
            if (m_Word != word::none) {
                return takeWordLetter(c);
            }
            if (isSign(c) && signMayFollow()) {
                takeSign(c == L'-');
                return true;
            }
            if (!m_Taken && m_Part == part::integer && startsWord(c)) {
                m_Word = (c | 0x20) == L'i' ? word::infinity : word::nan;
                m_WordLength = 1;
                return true;
            }
        }
        if (isAsciiDigit(c)) {
            digit(static_cast<unsigned>(c - L'0'));
            if constexpr (withSigns) {
                m_Converted = m_Converted || m_Part != part::exponent;
            }
            m_Taken = true;
            noteDigit();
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
        if constexpr (withSigns) {
            if (next != limit && isSign(*next) && signMayFollow()) {
                takeSign(*next == '-');
                ++next;
            }
        }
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
        if (withSigns && m_Word != word::none) {
            return next;
        }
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

    // The number taken so far, without its sign; realValue() gives its
    // value.
    scannedDecimal number() const noexcept
    {
        if constexpr (withExponentSign) {
            if (m_ExponentNegative) {
                return {m_Digits, m_Significant, saturatingAdd(m_Exponent, -m_Written), &m_Tail};
            }
        }
        // No overflow: m_Exponent is never positive, m_Written never negative.
        return {m_Digits, m_Significant, m_Exponent + m_Written, &m_Tail};
    }

    // The signed form's verdict on the token taken.
    realFlaw flaw() const noexcept requires withSigns
    {
        if (m_Word != word::none) {
            const bool whole = m_WordLength == 3 || (m_Word == word::infinity && m_WordLength == 8);
            return whole ? realFlaw::none : realFlaw::unfinishedWord;
        }
        if (!m_HasDigits) {
            return m_Part != part::integer ? realFlaw::pointAlone
                : m_Signed                 ? realFlaw::signAlone
                                           : realFlaw::notStarted;
        }
        if (m_Part == part::exponent && !m_ExponentDigits) {
            return realFlaw::exponentEmpty;
        }
        return realFlaw::none;
    }

    // The signed form's value, from the magnitude that realValue() gives
    // for number(): the sign applied, or the word's value.
    double signedValue(double magnitude) const noexcept requires withSigns
    {
        if (m_Word != word::none) {
            magnitude = m_Word == word::infinity ? std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::quiet_NaN();
            return m_Negative ? -magnitude : magnitude;
        }
        // strtod converts nothing when no digit it knows comes before the
        // first it does not ("-" and a non-ASCII digit): then no sign either.
        return m_Negative && m_Converted ? -magnitude : magnitude;
    }

    // Whether the token is a word: its value needs no conversion.
    bool isWord() const noexcept requires withSigns { return m_Word != word::none; }

private:
    static constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

    enum class part { integer, fraction, exponent };
    enum class word : std::uint8_t { none, infinity, nan };

    static bool isSign(wint_t c) noexcept { return c == L'+' || c == L'-'; }

    // A sign starts the token, or follows the exponent mark.
    bool signMayFollow() const noexcept
    {
        return m_Part == part::exponent ? !m_ExponentSigned && !m_ExponentDigits && m_Written == 0
                                        : !m_Signed && !m_Taken;
    }

    void takeSign(bool negative) noexcept
    {
        if (m_Part == part::exponent) {
            m_ExponentSigned = true;
            m_ExponentNegative = negative;
        } else {
            m_Signed = true;
            m_Negative = negative;
        }
    }

    static bool startsWord(wint_t c) noexcept
    {
        const wint_t lower = c | 0x20;
        return c < 0x80 && (lower == L'i' || lower == L'n');
    }

    // The next letter of the word, in any case; false, ending the token,
    // for any other character.
    bool takeWordLetter(wint_t c) noexcept
    {
        const char* const letters = m_Word == word::infinity ? "infinity" : "nan";
        const std::size_t length = m_Word == word::infinity ? 8 : 3;
        if (m_WordLength < length && c < 0x80 && (c | 0x20) == static_cast<wint_t>(letters[m_WordLength])) {
            ++m_WordLength;
            return true;
        }
        return false;
    }

    // A digit before the exponent, or in it.
    void noteDigit() noexcept
    {
        if constexpr (withSigns) {
            if (m_Part == part::exponent) {
                m_ExponentDigits = true;
            } else {
                m_HasDigits = true;
            }
        }
    }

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
            ++next;
            if constexpr (withExponentSign) {
                if (next != limit && isSign(*next)) {
                    m_ExponentNegative = *next == '-';
                    if constexpr (withSigns) {
                        m_ExponentSigned = true;
                    }
                    ++next;
                }
            }
            next = exponentDigits(next, limit);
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
                    if constexpr (withSigns) {
                        m_ExponentDigits = m_ExponentDigits || run.length != 0;
                    }
                    return next + run.length;
                }
            }
        }
        for (; next != limit && isAsciiDigit(*next); ++next) {
            exponentDigit(static_cast<unsigned>(*next - '0'));
            noteDigit();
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
        if constexpr (withSigns) {
            // Runs are taken only while converting.
            m_HasDigits = m_HasDigits || next != start;
            m_Converted = m_Converted || next != start;
        }
        if (m_Part == part::fraction) {
            m_Exponent -= next - start;
        }
        return next;
    }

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
    // The signed form's: the signs, the digits before the exponent and in
    // it, and how much of a word has been taken.
    bool m_Signed = false;
    bool m_Negative = false;
    bool m_HasDigits = false;
    bool m_Converted = false; // a mantissa digit that the conversion took
    bool m_ExponentSigned = false;
    bool m_ExponentNegative = false;
    bool m_ExponentDigits = false;
    word m_Word = word::none;
    std::uint8_t m_WordLength = 0;
    decimalTail& m_Tail;
};

} // namespace tokenfile
