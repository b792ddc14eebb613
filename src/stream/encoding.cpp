// The encodings' names, looked up as Python's codecs do, the search for a
// byte-order mark, and the decoding of a character that is not its own byte.

#include "stream/encoding.h"
#include "platform/c_library.h"
#include "platform/unicode.h"
#include "stream/utf8.h"

#include <cstring>

namespace tokenfile::stream {

namespace {

struct namedPlan {
    const char* name;
    decodingPlan plan;
};

constexpr decodingPlan utf8Plan{utf8Mark, encoding::utf8};
constexpr decodingPlan utf16Plan{utf16leMark | utf16beMark, encoding::utf16le};
constexpr decodingPlan utf16lePlan{utf16leMark, encoding::utf16le};
constexpr decodingPlan utf16bePlan{utf16beMark, encoding::utf16be};
constexpr decodingPlan latin1Plan{0, encoding::latin1};

// Python's codec modules of the five, then their aliases, in the form the
// normalization below gives.
constexpr namedPlan modules[] = {
    {"utf_8", utf8Plan},        {"utf_16", utf16Plan},   {"utf_16_le", utf16lePlan},
    {"utf_16_be", utf16bePlan}, {"latin_1", latin1Plan},
};
constexpr namedPlan aliases[] = {
    {"u8", utf8Plan},
    {"utf", utf8Plan},
    {"utf8", utf8Plan},
    {"utf8_ucs2", utf8Plan},
    {"utf8_ucs4", utf8Plan},
    {"cp65001", utf8Plan},
    {"u16", utf16Plan},
    {"utf16", utf16Plan},
    {"utf_16le", utf16lePlan},
    {"unicodelittleunmarked", utf16lePlan},
    {"utf_16be", utf16bePlan},
    {"unicodebigunmarked", utf16bePlan},
    {"8859", latin1Plan},
    {"cp819", latin1Plan},
    {"csisolatin1", latin1Plan},
    {"ibm819", latin1Plan},
    {"iso8859", latin1Plan},
    {"iso8859_1", latin1Plan},
    {"iso_8859_1", latin1Plan},
    {"iso_8859_1_1987", latin1Plan},
    {"iso_ir_100", latin1Plan},
    {"l1", latin1Plan},
    {"latin", latin1Plan},
    {"latin1", latin1Plan},
};

// Longer than every name above: a longer normalized name is none of them.
constexpr std::size_t longestName = 32;

template <std::size_t count>
const namedPlan* lookUp(const namedPlan (&table)[count], const char* name) noexcept
{
    for (const namedPlan& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool isNameCharacter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.';
}

// Python's normalization of a codec name: ASCII letters in lower case, each
// run of other characters (non-ASCII ones too) one underscore between
// names, none at either end. False when the result is too long to be one
// of ours, and for a name holding a lone surrogate, which no codec's name
// can hold (Python's look-up refuses it).
bool normalize(const wchar_t* name, char (&out)[longestName + 1]) noexcept
{
    std::size_t length = 0;
    bool gap = false;
    for (; *name != L'\0'; ++name) {
        const wchar_t c = *name;
        if (!isNameCharacter(c)) {
            if (platform::isSurrogate(static_cast<char32_t>(c))) {
                // A pair, where wchar_t is 16 bits, is one character.
                const bool paired = sizeof(wchar_t) == 2 && platform::isHighSurrogate(static_cast<char32_t>(c))
                    && platform::isLowSurrogate(static_cast<char32_t>(name[1]));
                if (!paired) {
                    return false;
                }
                ++name;
            }
            gap = true;
            continue;
        }
        if (gap && length != 0) {
            if (length == longestName) {
                return false;
            }
            out[length++] = '_';
        }
        gap = false;
        if (length == longestName) {
            return false;
        }
        out[length++] = static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    }
    out[length] = '\0';
    return true;
}

} // namespace

bool planForName(const wchar_t* name, decodingPlan& plan) noexcept
{
    if (name == nullptr || *name == L'\0') {
        plan = planByMark;
        return true;
    }
    char normalized[longestName + 1];
    if (!normalize(name, normalized)) {
        return false;
    }
    // An alias as written, then with its dots as underscores; else the
    // module's own name, which holds no dot.
    const namedPlan* found = lookUp(aliases, normalized);
    if (found == nullptr) {
        char dotless[longestName + 1];
        std::memcpy(dotless, normalized, sizeof dotless);
        for (char& c : dotless) {
            c = c == '.' ? '_' : c;
        }
        found = lookUp(aliases, dotless);
    }
    if (found == nullptr) {
        found = lookUp(modules, normalized);
    }
    if (found == nullptr) {
        return false;
    }
    plan = found->plan;
    return true;
}

markFound findMark(const decodingPlan& plan, const unsigned char* bytes, std::size_t count, bool complete) noexcept
{
    struct mark {
        unsigned bit;
        unsigned char bytes[3];
        std::size_t length;
        encoding decoding;
    };
    static constexpr mark marks[] = {
        {utf8Mark, {0xEF, 0xBB, 0xBF}, 3, encoding::utf8},
        {utf16leMark, {0xFF, 0xFE, 0}, 2, encoding::utf16le},
        {utf16beMark, {0xFE, 0xFF, 0}, 2, encoding::utf16be},
    };
    for (const mark& m : marks) {
        if ((plan.marks & m.bit) == 0) {
            continue;
        }
        const std::size_t seen = count < m.length ? count : m.length;
        if (std::memcmp(bytes, m.bytes, seen) != 0) {
            continue;
        }
        if (seen == m.length) {
            return {true, m.length, m.decoding};
        }
        if (!complete) {
            return {false, 0, plan.ifNone};
        }
    }
    return {true, 0, plan.ifNone};
}

encoding resolved(encoding decoding) noexcept
{
    if (decoding != encoding::platform) {
        return decoding;
    }
    switch (platform::streamCharset()) {
    case platform::localeCharset::bytes: return encoding::latin1;
    case platform::localeCharset::multibyte: return encoding::locale;
    case platform::localeCharset::utf8: break;
    }
    return encoding::utf8;
}

std::ptrdiff_t decodeChar(encoding decoding, const unsigned char* bytes, std::size_t available, std::mbstate_t& state,
                          char32_t& value) noexcept
{
    if (decoding == encoding::locale) {
        return platform::decodeByLocale(bytes, available, state, value);
    }
    // UTF-16's buffer holds the transcoder's UTF-8, in which a lone
    // surrogate stands for itself where a wchar_t can carry it to the host.
    return decodeUtf8(bytes, available, value, sizeof(wchar_t) == 2 && isUtf16(decoding));
}

} // namespace tokenfile::stream
