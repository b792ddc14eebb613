#include "boundary/file_info.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "platform/raw_file.h"
#include "readers/token_rules.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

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
        const char* first = m_Long.empty() ? m_Short : m_Long.c_str();
        const std::size_t length = m_Long.empty() ? m_Length : m_Long.size();
        if (m_Long.empty()) {
            m_Short[m_Length] = '\0';
        }
        double value = 0.0;
        const auto result = std::from_chars(first, first + length, value);
        if (result.ec == std::errc::result_out_of_range) {
            // Overflow and total underflow leave the value unset; the C
            // library's conversion gives infinity or zero for them.
            return platform::convertInCLocale(first);
        }
        // No leading number at all (".", ".e5") converts to zero.
        return result.ec == std::errc() ? value : 0.0;
    }

private:
    static constexpr std::size_t capacity = 255;
    char m_Short[capacity + 1];
    std::size_t m_Length = 0;
    bool m_Open = true;
    std::string m_Long;
};

} // namespace

int32_t fileInfo::getDouble(double* value) noexcept
{
    wint_t c;
    do {
        if (!canRead()) {
            return 0;
        }
        c = nextChar();
    } while (isSpace(c));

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
