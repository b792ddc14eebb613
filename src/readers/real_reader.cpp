#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "readers/real_conversion.h"
#include "readers/nearest_double.h"
#include "readers/ascii_digits.h"
#include "readers/token_rules.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tokenfile {

namespace {

// The narrow text handed to the conversion. Usual tokens stay in the fixed
// buffer; a longer one moves to the heap so that it is converted whole.
class tokenText {
public:
    void append(wint_t c) noexcept
    {
        if (c >= 0x80) {
            m_Open = false; // the conversion stops at a digit it cannot take
        }
        if (!m_Open) {
            return;
        }
        if (m_Length < capacity) {
            m_Short[m_Length++] = static_cast<char>(c);
            return;
        }
        try {
            if (m_Long.empty()) {
                m_Long.assign(m_Short, m_Length);
            }
            m_Long += static_cast<char>(c);
        } catch (...) {
            m_Open = false; // out of memory: convert what is kept
        }
    }

    double convert() noexcept
    {
        if (m_Long.empty()) {
            m_Short[m_Length] = '\0';
            return convertRealToken(m_Short, m_Length);
        }
        return convertRealToken(m_Long.c_str(), m_Long.size());
    }

private:
    static constexpr std::size_t capacity = 255;
    char m_Short[capacity + 1];
    std::size_t m_Length = 0;
    bool m_Open = true;
    std::string m_Long;
};

// The value of a token read straight from the buffer.
struct bufferedReal {
    decimalNumber number;
    int significant = 0; // digits in number.digits, leading zeros not counted
    bool anyDigit = false;
    bool longExponent = false;
};

// Takes ASCII digits into `real`; each one scales by 10^scale afterwards
// (-1 in the fraction, 0 before the point).
[[gnu::always_inline]] inline const unsigned char* takeDigits(const unsigned char* next, const unsigned char* limit, bufferedReal& real,
                                       int scale) noexcept
{
    const unsigned char* const start = next;
    if (real.number.digits == 0) {
        while (next != limit && *next == '0') {
            ++next; // leading zeros are not significant
        }
    }
    const unsigned char* const significant = next;
    std::uint64_t digits = real.number.digits;
    next = takeAsciiDigits(next, limit, digits);
    // More than 19 significant digits wrap `digits`; such tokens go to the
    // general conversion.
    real.number.digits = digits;
    real.significant += static_cast<int>(next - significant);
    real.number.exponent += scale * static_cast<int>(next - start);
    real.anyDigit = real.anyDigit || next != start;
    return next;
}

// Reads a token that begins at `next` with a digit or a '.' from the
// buffer. Where it ends, when the buffer holds it and an ASCII character that
// ends it; nullptr when it does not, and the character-by-character way must
// read it.
const unsigned char* scanBufferedReal(const unsigned char* next, const unsigned char* limit,
                                      bufferedReal& real) noexcept
{
    next = takeDigits(next, limit, real, 0);
    if (next != limit && *next == '.') {
        next = takeDigits(next + 1, limit, real, -1);
    }
    if (next != limit && (*next == 'e' || *next == 'E')) {
        int power = 0;
        int count = 0;
        for (++next; next != limit && isAsciiDigit(*next); ++next) {
            if (++count <= 4) {
                power = power * 10 + (*next - '0');
            } else {
                real.longExponent = true;
            }
        }
        real.number.exponent += power;
    }
    return next != limit && *next < 0x80 ? next : nullptr;
}

constexpr std::size_t shortToken = 255;

} // namespace

[[gnu::always_inline]] inline bool fileInfo::takeBufferedReal(double* value) noexcept
{
    const unsigned char* const start = skipBufferedSpace();
    const unsigned char* const limit = m_File->limit();
    if (start == limit || !(isAsciiDigit(*start) || *start == '.')) {
        return false;
    }
    bufferedReal real;
    const unsigned char* const end = scanBufferedReal(start, limit, real);
    if (end == nullptr || static_cast<std::size_t>(end - start) > shortToken) {
        return false;
    }
    const auto length = static_cast<std::size_t>(end - start);
    takeTokenEnd(end + 1); // the character that ends the token is consumed
    if (!real.anyDigit || real.significant > 19 || real.longExponent || !nearestDouble(real.number, *value)) {
        // Rare shapes and ranges: the general conversion, from the text
        // (still in the buffer until the next refill).
        char text[shortToken + 1];
        std::memcpy(text, start, length);
        text[length] = '\0';
        *value = convertRealToken(text, length);
    }
    return true;
}

int32_t fileInfo::getDouble(double* value) noexcept
{
    // The usual number: the blanks before it, all of it and an ASCII
    // character after it in the buffer, in ASCII. Anything else is read
    // character by character, from wherever the blanks taken here end.
    if (takeBufferedReal(value)) {
        return 1;
    }

    wint_t c;
    if (!skipSpace(c)) {
        return 0;
    }

    tokenText token;
    bool taken = false;
    auto takeDigits = [&] {
        while (isDigit(c)) {
            token.append(c);
            taken = true;
            c = nextChar();
        }
    };
    takeDigits();
    if (c == L'.') {
        token.append(c);
        taken = true;
        c = nextChar();
        takeDigits();
    }
    if (taken && (c == L'e' || c == L'E')) {
        token.append(c);
        c = nextChar();
        takeDigits();
    }
    // `c` ended the token and is consumed.

    if (!taken) {
        *value = 0.0;
        reportError(messages::digitOrPointExpected);
        return 0;
    }
    *value = token.convert();
    return 1;
}

} // namespace tokenfile
