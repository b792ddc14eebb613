// The calls' rules as a model of their own, for the fuzz target to compare with.

#include "reference_model.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <cwctype>

namespace tokenfile::model {

namespace {

// Answers file-reading calls from text held in memory. The constructor decodes the bytes once per
// encoding into m_Texts, and openFileHandle puts a reader over one of those texts into a slot of
// m_Slots, whose index is the handle. Reading calls first pass the handle through check, then pull
// characters through take, peek or takeCounted, which move the position and raise the reader's eof
// or error flag. Failures with a text go through record into m_Message, shared by all handles and
// kept until the next record. The array calls repeat the single-value calls through readArray.
constexpr std::size_t messageLimit = 4048;
// The number of wide characters lastErrorMessage writes, however short the message is.
constexpr std::size_t copiedLength = 255;

// Whitespace as the C library classifies it, digits ASCII only; the end of
// the file is neither.
bool isSpace(std::optional<char32_t> c)
{
    return c && std::iswspace(static_cast<wint_t>(*c)) != 0;
}

bool isDigit(std::optional<char32_t> c)
{
    return c && *c >= U'0' && *c <= U'9';
}

bool is(std::optional<char32_t> c, char32_t wanted)
{
    return c && *c == wanted;
}

std::wstring number(int32_t value)
{
    return std::to_wstring(value);
}

// A character's UTF-8 form, written out by the standard's table.
std::string utf8Of(char32_t c)
{
    // U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
    // Surrogates are not refused here; the decoders drop them from the texts, and messageBytesOf
    // replaces them before calling.
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A message character as lastErrorMessageUtf8 gives it: a name's byte
// escaped as U+DC80..U+DCFF is that byte, any other surrogate U+FFFD.
std::string messageBytesOf(char32_t c)
{
    // This test has to come before the next one, because U+DC80..U+DCFF lies inside the surrogate
    // range and would otherwise turn into U+FFFD. U+DCE9 gives the single byte E9.
    if (c >= 0xDC80 && c <= 0xDCFF) {
        return std::string(1, static_cast<char>(c - 0xDC00));
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return utf8Of(0xFFFD);
    }
    return utf8Of(c);
}

} // namespace

// Decodes strictly and stops at the first malformed sequence. The characters before it are kept
// and endsInError is set, so a reader delivers them and only then meets the error.
decodedText decodeUtf8(std::string_view bytes)
{
    decodedText text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t value = 0;
        // The least value that needs this many bytes; a smaller result means the sequence was
        // longer than necessary. For one byte it stays 0, which no value is below.
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
            smallest = 0x10000;
        } else {
            // Reached by a continuation byte in the lead position (80..BF) and by F8..FF.
            text.endsInError = true;
            return text;
        }
        // A sequence cut off by the end of the bytes is an error. The test also keeps the loop
        // below from reading past the view.
        if (bytes.size() - i < length) {
            text.endsInError = true;
            return text;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                text.endsInError = true;
                return text;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then
            // 0x20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below 0x80, and is refused. The surrogate and upper-limit tests can
        // only be made now, on the finished value.
        const bool overlong = value < smallest;
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (overlong || surrogate || value > 0x10FFFF) {
            text.endsInError = true;
            return text;
        }
        text.characters += value;
        i += length;
    }
    return text;
}

namespace {

bool startsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

// UTF-16 units, two bytes each; a high surrogate and a low one after it are
// one character; a lone surrogate, or a last byte of its own, does not
// decode (wchar_t is 32 bits here).
decodedText decodeUtf16(std::string_view bytes, bool bigEndian)
{
    decodedText text;
    // Reads two bytes, so callers must make sure that at + 1 is inside the view.
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const char32_t u = unit(i);
        // The length test stands before the calls of unit(i + 2), so the second unit is read only
        // where four bytes remain.
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 here
            // and the loop's own step pass over both units.
            text.characters += 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            text.endsInError = true;
            return text;
        } else {
            text.characters += u;
        }
    }
    // The loop ends with i at the size, or one short of it when the number of bytes is odd; that
    // leftover byte is the error.
    text.endsInError = i != bytes.size();
    return text;
}

} // namespace

// Drops at most one byte order mark, and only one that belongs to the chosen encoding; any other
// mark is decoded as ordinary data. Latin-1 drops none and cannot fail, as every byte is a
// character of the same value.
decodedText decodeAs(std::string_view bytes, encoding how)
{
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view leMark = "\xFF\xFE";
    constexpr std::string_view beMark = "\xFE\xFF";
    switch (how) {
    case encoding::byMark:
        if (startsWith(bytes, leMark)) {
            return decodeUtf16(bytes.substr(2), false);
        }
        if (startsWith(bytes, beMark)) {
            return decodeUtf16(bytes.substr(2), true);
        }
        // With neither UTF-16 mark the bytes are taken as UTF-8, where a UTF-8 mark is dropped if
        // present.
        return decodeAs(bytes, encoding::utf8);
    case encoding::utf8: return decodeUtf8(startsWith(bytes, utf8Mark) ? bytes.substr(3) : bytes);
    case encoding::utf16:
        if (startsWith(bytes, beMark)) {
            return decodeUtf16(bytes.substr(2), true);
        }
        // Without the big-endian mark, little-endian is assumed; that case drops its own mark.
        return decodeAs(bytes, encoding::utf16le);
    case encoding::utf16le: return decodeUtf16(startsWith(bytes, leMark) ? bytes.substr(2) : bytes, false);
    case encoding::utf16be: return decodeUtf16(startsWith(bytes, beMark) ? bytes.substr(2) : bytes, true);
    case encoding::latin1: break;
    }
    decodedText text;
    for (const char byte : bytes) {
        text.characters += static_cast<unsigned char>(byte);
    }
    return text;
}

referenceLibrary::referenceLibrary(std::string bytes)
{
    // The order of this list must match the numeric values of the enumerators, because
    // openFileHandle uses the encoding's value as the index into m_Texts.
    for (const encoding how :
         {encoding::byMark, encoding::utf8, encoding::utf16, encoding::utf16le, encoding::utf16be, encoding::latin1}) {
        m_Texts.push_back(decodeAs(bytes, how));
    }
}

// Gives the next character, or nothing at the end. The flags rise only on an attempt to read past
// the last character, not when that character is delivered: after "12" getInt has met the end,
// while after "12 " it stopped at the space and eof is still clear.
std::optional<char32_t> referenceLibrary::take(reader& r) const
{
    if (r.eof || r.error) {
        return std::nullopt;
    }
    if (r.position < r.text->characters.size()) {
        return r.text->characters[r.position++];
    }
    // Characters before undecodable bytes have all been delivered by now, so the error takes the
    // place of the end of the file.
    if (r.text->endsInError) {
        r.error = true;
    } else {
        r.eof = true;
    }
    return std::nullopt;
}

// take plus the position that getPosition reports. Meeting the end adds a column as well, whereas
// getLine and getLineUtf8 count only characters they obtained. The number readers stop at the
// first empty result, so this happens at most once per reader.
std::optional<char32_t> referenceLibrary::takeCounted(reader& r) const
{
    const auto c = take(r);
    if (is(c, U'\n')) {
        ++r.line;
        r.column = 0;
    } else {
        ++r.column;
    }
    return c;
}

// The outer optional is empty when the reader had already ended, with the message recorded. An
// empty inner one means the end was met just now, which the caller reports in its own words as a
// missing digit.
std::optional<std::optional<char32_t>> referenceLibrary::skipSpace(reader& r)
{
    std::optional<char32_t> c;
    do {
        if (r.eof || r.error) {
            record(L"error reading file");
            return std::nullopt;
        }
        c = takeCounted(r);
    } while (isSpace(c));
    return c;
}

// Replaces the previous message and cuts it to messageLimit characters. Successful calls do not
// clear it.
void referenceLibrary::record(std::wstring text)
{
    if (text.size() > messageLimit) {
        text.resize(messageLimit);
    }
    m_Message = std::move(text);
}

std::size_t referenceLibrary::openCount() const
{
    std::size_t count = 0;
    for (const auto& slot : m_Slots) {
        count += slot.has_value() ? 1 : 0;
    }
    return count;
}

int32_t referenceLibrary::openFileHandleWithEncoding(const std::wstring& shownName, const std::wstring& shownEncoding,
                                                     std::optional<encoding> how, bool opens, int32_t* handle)
{
    // The encoding is judged before the file, so an unknown encoding is what gets reported even
    // when the file could not be opened either.
    if (!how) {
        record(L"Unknown encoding \"" + shownEncoding + L"\"");
        return 0;
    }
    return openFileHandle(shownName, opens, handle, *how);
}

int32_t referenceLibrary::openFileHandle(const std::wstring& shownName, bool opens, int32_t* handle, encoding how)
{
    if (!opens) {
        record(L"File \"" + shownName + L"\" could not be opened");
        return 0;
    }
    // The reader points into m_Texts instead of copying the text, so those elements must stay in
    // place while any handle is open.
    const reader fresh{&m_Texts[static_cast<std::size_t>(how)]};
    // The lowest free slot is reused: with 0, 1 and 2 open, closing 1 makes the next open return
    // 1. Slots are emptied and not erased, so the other handles keep their numbers.
    for (std::size_t slot = 0; slot < m_Slots.size(); ++slot) {
        if (!m_Slots[slot]) {
            m_Slots[slot] = fresh;
            *handle = static_cast<int32_t>(slot);
            return 1;
        }
    }
    m_Slots.emplace_back(fresh);
    *handle = static_cast<int32_t>(m_Slots.size() - 1);
    return 1;
}

int32_t referenceLibrary::closeFileHandle(int32_t handle)
{
    // An index never handed out and one handed out but closed have different messages. The
    // negative test must come before the cast to an unsigned type.
    if (handle < 0 || static_cast<std::size_t>(handle) >= m_Slots.size()) {
        record(L"File " + number(handle) + L" does not exist");
        return 0;
    }
    auto& slot = m_Slots[static_cast<std::size_t>(handle)];
    if (!slot) {
        record(L"File " + number(handle) + L" already closed");
        return 0;
    }
    slot.reset();
    return 1;
}

// Turns a handle into its reader, or records a message under the operation's name and returns
// null. The pointer leads into the slot itself, so callers use it within one call and changes to
// it persist.
referenceLibrary::reader* referenceLibrary::check(int32_t handle, const wchar_t* operation)
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= m_Slots.size()) {
        record(std::wstring(operation) + L"(): Handle out of range. " + number(handle));
        return nullptr;
    }
    auto& slot = m_Slots[static_cast<std::size_t>(handle)];
    if (!slot) {
        record(std::wstring(operation) + L"(): Invalid handle " + number(handle));
        return nullptr;
    }
    return &*slot;
}

int32_t referenceLibrary::getLine(int32_t handle, wchar_t* buffer, int32_t size, int32_t* taken)
{
    *taken = 0;
    reader* r = check(handle, L"getLine");
    // A bad handle has left a message through check; a null buffer or a size below 1 returns 0
    // without recording one. In each case *taken is already 0, so taken itself must not be null.
    if (r == nullptr || buffer == nullptr || size < 1) {
        return 0;
    }
    int32_t count = 0;
    // One element is reserved for the terminator. A line longer than the room is returned in
    // pieces: with size 4, "abcde" gives "abc" and then "de".
    while (count < size - 1) {
        const auto c = take(*r);
        if (!c) {
            break;
        }
        buffer[count++] = static_cast<wchar_t>(*c);
        ++r->column;
        // The newline is stored and counted in *taken before the loop ends, so a caller can tell a
        // whole line from a piece.
        if (*c == U'\n') {
            ++r->line;
            r->column = 0;
            break;
        }
    }
    buffer[count] = L'\0';
    *taken = count;
    // Size 1 has room only for the terminator and succeeds without reading, even at the end. For
    // larger sizes, success needs at least one character.
    return size == 1 || count > 0 ? 1 : 0;
}

// Looks at the next character without consuming it. At the end it defers to take, which raises eof
// or error just as a real read would.
std::optional<char32_t> referenceLibrary::peek(reader& r) const
{
    if (!r.eof && !r.error && r.position < r.text->characters.size()) {
        return r.text->characters[r.position];
    }
    return take(r);
}

int32_t referenceLibrary::openFileHandleUtf8(const std::wstring& shownName, const std::wstring& shownEncoding,
                                             std::optional<encoding> how, bool opens, int32_t* handle)
{
    return openFileHandleWithEncoding(shownName, shownEncoding, how, opens, handle);
}

int32_t referenceLibrary::getLineUtf8(int32_t handle, char* buffer, int32_t size, int32_t* taken)
{
    *taken = 0;
    reader* r = check(handle, L"getLineUtf8");
    if (r == nullptr || buffer == nullptr || size < 1) {
        return 0;
    }
    std::string text;
    // Nothing more is looked at once the room is full.
    while (text.size() < static_cast<std::size_t>(size) - 1) {
        const auto c = peek(*r);
        if (!c) {
            break;
        }
        // The UTF-8 form is measured before the character is consumed, so one that does not fit
        // stays for the next call.
        const std::string form = utf8Of(*c);
        if (text.size() + form.size() > static_cast<std::size_t>(size) - 1) {
            // If even the first character does not fit, repeating the call with the same size
            // would make no progress, so it fails with a message. For example, U+20AC needs 3
            // bytes and size 3 leaves room for 2.
            if (text.empty()) {
                record(L"getLineUtf8(): size " + number(size) + L" too small for the next character");
                buffer[0] = '\0';
                return 0;
            }
            break;
        }
        take(*r);
        text += form;
        // Counted as getLine counts: a character a column.
        ++r->column;
        if (*c == U'\n') {
            ++r->line;
            r->column = 0;
            break;
        }
    }
    // The size comes from the string and not from a search for a null, so null characters in the
    // text are copied too; the extra byte is the terminator.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *taken = static_cast<int32_t>(text.size());
    return size == 1 || !text.empty() ? 1 : 0;
}

int32_t referenceLibrary::lastErrorMessageUtf8(char* buffer, int32_t size) const
{
    if (buffer == nullptr || size < 1) {
        return 0;
    }
    std::string text;
    for (const wchar_t c : m_Message) {
        const std::string form = messageBytesOf(static_cast<char32_t>(c));
        // Stops at the first character that does not fit whole, so a multi-byte form is never
        // split, and the rest of the message is left out.
        if (text.size() + form.size() > static_cast<std::size_t>(size) - 1) {
            break;
        }
        text += form;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

// Reads an unsigned decimal number after optional whitespace, consuming the one character that
// ends it. A sign is not accepted: on "-5" the call takes the '-', stores 0 and fails, and the
// next call reads 5.
int32_t referenceLibrary::getInt(int32_t handle, int32_t* value)
{
    reader* r = check(handle, L"getInt");
    if (r == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        record(L"error reading file");
        return 0;
    }
    std::optional<char32_t> c;
    do {
        // Only a reader that had already ended fails here, leaving *value alone. An end met inside
        // this loop is not whitespace, so it leaves the loop and becomes the missing digit below,
        // which stores 0.
        if (r->eof || r->error) {
            record(L"error reading file");
            return 0;
        }
        c = takeCounted(*r);
    } while (isSpace(c));

    std::u32string token;
    while (isDigit(c)) {
        token += *c;
        c = takeCounted(*r);
    }
    if (token.empty()) {
        *value = 0;
        record(L"Digit expected\n");
        return 0;
    }
    // Decimal conversion that stops at the first character it does not take
    // and saturates at the largest 32-bit value.
    long long converted = 0;
    for (char32_t digit : token) {
        if (digit < U'0' || digit > U'9') {
            break;
        }
        converted = converted * 10 + (digit - U'0');
        // Clamping after each digit keeps the next multiplication within long long, and further
        // digits clamp again: 2147483648 and 99999999999 both give 2147483647.
        if (converted > INT32_MAX) {
            converted = INT32_MAX;
        }
    }
    *value = static_cast<int32_t>(converted);
    return 1;
}

// The lenient number format: no leading sign, and no sign in the exponent. "1e-5" ends its token
// at the '-', which is consumed, and converts "1e" to 1.
int32_t referenceLibrary::getDouble(int32_t handle, double* value)
{
    reader* r = check(handle, L"getDouble");
    if (r == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        record(L"error reading file");
        return 0;
    }
    std::optional<char32_t> c;
    do {
        if (r->eof || r->error) {
            record(L"error reading file");
            return 0;
        }
        c = takeCounted(*r);
    } while (isSpace(c));

    std::u32string token;
    auto digits = [&] {
        while (isDigit(c)) {
            token += *c;
            c = takeCounted(*r);
        }
    };
    digits();
    if (is(c, U'.')) {
        token += U'.';
        c = takeCounted(*r);
        digits();
    }
    // A lone '.' also fills the token, so an exponent may follow it, but an 'e' with nothing
    // before it is no number.
    if (!token.empty() && (is(c, U'e') || is(c, U'E'))) {
        token += *c;
        c = takeCounted(*r);
        digits();
    }
    // Only a wholly empty token fails. "." passes and gives 0, since strtod finds no number in it;
    // getReal refuses that input.
    if (token.empty()) {
        *value = 0.0;
        record(L"Digit or '.' expected\n");
        return 0;
    }
    // The conversion is strtod's in the "C" locale, the one this program
    // runs in; it stops at the first character that is not ASCII.
    std::string narrow;
    for (char32_t t : token) {
        if (t >= 0x80) {
            break;
        }
        narrow += static_cast<char>(t);
    }
    *value = std::strtod(narrow.c_str(), nullptr);
    return 1;
}

// Shorter messages are padded with nulls, so destination needs room for copiedLength elements
// whatever the message's length.
int32_t referenceLibrary::lastErrorMessage(wchar_t* destination) const
{
    for (std::size_t i = 0; i < copiedLength; ++i) {
        destination[i] = i < m_Message.size() ? m_Message[i] : L'\0';
    }
    return 1;
}

// The strict counterpart of getDouble: it takes signs before the number and in the exponent, and
// the words for infinity and NaN, and it refuses a number without mantissa digits or with an
// unfinished exponent.
int32_t referenceLibrary::getReal(int32_t handle, double* value)
{
    reader* r = check(handle, L"getReal");
    if (r == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        record(L"error reading file");
        return 0;
    }
    const auto start = skipSpace(*r);
    if (!start) {
        return 0;
    }
    std::optional<char32_t> c = *start;
    std::u32string token;
    bool signedToken = false;
    if (is(c, U'+') || is(c, U'-')) {
        token += *c;
        signedToken = true;
        c = takeCounted(*r);
    }
    // Setting bit 0x20 turns an ASCII capital into its small letter ('I' 0x49 becomes 'i' 0x69).
    // The end and characters beyond ASCII give 0, which matches no letter of the words.
    auto lower = [](std::optional<char32_t> k) { return k && *k < 0x80 ? *k | 0x20 : 0; };
    // The words, in any case: their letters while they match.
    if (lower(c) == U'i' || lower(c) == U'n') {
        const std::u32string word = lower(c) == U'i' ? U"infinity" : U"nan";
        std::size_t matched = 0;
        while (matched < word.size() && lower(c) == word[matched]) {
            ++matched;
            c = takeCounted(*r);
        }
        // Three letters are "inf" or "nan", eight are "infinity". "infi" matches four and fails,
        // with its letters and the character after them already consumed.
        if (matched != 3 && matched != 8) {
            record(L"\"inf\", \"infinity\" or \"nan\" expected\n");
            return 0;
        }
        const double magnitude =
            word[0] == U'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        *value = !token.empty() && token[0] == U'-' ? -magnitude : magnitude;
        return 1;
    }
    bool mantissaDigits = false;
    bool point = false;
    // Adds to the token and only ever sets the flag, so calls before and after the point share
    // mantissaDigits: "5." and ".5" both count as having digits.
    auto digits = [&](bool& seen) {
        while (isDigit(c)) {
            token += *c;
            seen = true;
            c = takeCounted(*r);
        }
    };
    digits(mantissaDigits);
    if (is(c, U'.')) {
        token += U'.';
        point = true;
        c = takeCounted(*r);
        digits(mantissaDigits);
    }
    bool exponent = false;
    bool exponentDigits = false;
    // A bare point lets the exponent be consumed too, so ".e5" is read to its end before it fails
    // for want of a mantissa digit.
    if ((mantissaDigits || point) && (is(c, U'e') || is(c, U'E'))) {
        token += *c;
        exponent = true;
        c = takeCounted(*r);
        if (is(c, U'+') || is(c, U'-')) {
            token += *c;
            c = takeCounted(*r);
        }
        digits(exponentDigits);
    }
    // The character in `c` ended the token and is consumed.
    if (!mantissaDigits) {
        // The point is tested before the sign, so "-." reports the point. Only the case with
        // neither stores 0; the others leave *value as it was.
        if (point) {
            record(L"Digit expected next to '.'\n");
        } else if (signedToken) {
            record(L"Digit expected after sign\n");
        } else {
            *value = 0.0;
            record(L"Digit, sign or '.' expected\n");
        }
        return 0;
    }
    // "1e" and "2e+" fail here, although strtod alone would accept the part before the 'e'.
    if (exponent && !exponentDigits) {
        record(L"Digit expected in exponent\n");
        return 0;
    }
    // strtod in the "C" locale, up to the first character that is not
    // ASCII.
    std::string narrow;
    for (char32_t t : token) {
        if (t >= 0x80) {
            break;
        }
        narrow += static_cast<char>(t);
    }
    *value = std::strtod(narrow.c_str(), nullptr);
    return 1;
}

// Reads a decimal number with an optional sign. Unlike getInt, it fails on a number out of range
// instead of clamping, and then leaves *value unchanged.
int32_t referenceLibrary::getInt64(int32_t handle, int64_t* value)
{
    reader* r = check(handle, L"getInt64");
    if (r == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        record(L"error reading file");
        return 0;
    }
    const auto start = skipSpace(*r);
    if (!start) {
        return 0;
    }
    std::optional<char32_t> c = *start;
    bool negative = false;
    bool signedToken = false;
    if (is(c, U'+') || is(c, U'-')) {
        negative = is(c, U'-');
        signedToken = true;
        c = takeCounted(*r);
    }
    std::u32string token;
    while (isDigit(c)) {
        token += *c;
        c = takeCounted(*r);
    }
    if (token.empty()) {
        if (signedToken) {
            record(L"Digit expected after sign\n");
        } else {
            *value = 0;
            record(L"Digit or sign expected\n");
        }
        return 0;
    }
    // The digits up to the first that is not ASCII, as strtoll takes them;
    // beyond the range the call fails.
    unsigned long long magnitude = 0;
    bool beyond = false;
    for (char32_t digit : token) {
        if (digit < U'0' || digit > U'9') {
            break;
        }
        // The bound is 922337203685477581. Multiplying that by 10 and adding 9 gives
        // 9223372036854775819, which still fits in 64 unsigned bits, so the product cannot wrap.
        // Once past the bound, magnitude stops growing and beyond stays set.
        if (magnitude > (1ULL << 63) / 10 + 1) {
            beyond = true;
        } else {
            magnitude = magnitude * 10 + (digit - U'0');
        }
    }
    // The negative side reaches one further: 9223372036854775808 is accepted after '-' and refused
    // without it. Below, the subtraction from 0 is done unsigned, so this lowest value needs no
    // signed negation.
    if (beyond || magnitude > (1ULL << 63) - (negative ? 0 : 1)) {
        record(L"Number out of 64-bit range\n");
        return 0;
    }
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return 1;
}

int32_t referenceLibrary::getPosition(int32_t handle, int64_t* line, int64_t* column)
{
    reader* r = check(handle, L"getPosition");
    if (r == nullptr) {
        return 0;
    }
    // Both pointers are checked before either is written, so a failure stores nothing. The reader
    // counts characters since the last newline, hence the 1 added below: right after a newline the
    // column is 1.
    if (line == nullptr || column == nullptr) {
        record(L"error reading file");
        return 0;
    }
    *line = r->line;
    *column = r->column + 1;
    return 1;
}

// Looks ahead with an index of its own, so neither the position nor the flags change, and the
// whitespace it passes over is still there for getLine.
int32_t referenceLibrary::getEndOfData(int32_t handle, int32_t* atEnd)
{
    reader* r = check(handle, L"getEndOfData");
    if (r == nullptr) {
        return 0;
    }
    if (atEnd == nullptr) {
        record(L"error reading file");
        return 0;
    }
    // Only whitespace up to the end of the characters, where the end of the
    // file or bytes that do not decode stop the reading alike.
    std::size_t at = r->eof || r->error ? r->text->characters.size() : r->position;
    while (at < r->text->characters.size() && isSpace(r->text->characters[at])) {
        ++at;
    }
    *atEnd = at == r->text->characters.size() ? 1 : 0;
    return 1;
}

// Fills values by repeated calls of single and stops at the first failure. For "1 2 x" with count
// 3, getInts stores 1 and 2, sets *stored to 2 and returns 0 with getInt's message. The elements
// already read stay consumed.
template <typename Value, typename Single>
int32_t referenceLibrary::readArray(const wchar_t* name, int32_t handle, Value* values, int32_t count, int32_t* stored,
                                    Single single)
{
    // Nothing is read unless the handle, both pointers and the count allow
    // it; *stored is 0 then, where there is one.
    if (stored != nullptr) {
        *stored = 0;
    }
    // The handle is checked here under the array call's name, so a bad handle is reported as
    // getInts and not as getInt.
    if (check(handle, name) == nullptr) {
        return 0;
    }
    const std::wstring call(name);
    if (values == nullptr) {
        record(call + L"(): values is NULL");
        return 0;
    }
    if (stored == nullptr) {
        record(call + L"(): stored is NULL");
        return 0;
    }
    if (count < 0) {
        record(call + L"(): Negative count " + number(count));
        return 0;
    }
    // A count of 0 skips the loop and succeeds, even for a reader that is at its end.
    for (int32_t i = 0; i < count; ++i) {
        // The local takes the 0 that some failing calls store, so values[i] is written only for an
        // element that was read.
        Value value{};
        if (single(handle, &value) == 0) {
            return 0;
        }
        values[i] = value;
        *stored = i + 1;
    }
    return 1;
}

int32_t referenceLibrary::getInts(int32_t handle, int32_t* values, int32_t count, int32_t* stored)
{
    return readArray(L"getInts", handle, values, count, stored,
                     [this](int32_t h, int32_t* value) { return getInt(h, value); });
}

int32_t referenceLibrary::getDoubles(int32_t handle, double* values, int32_t count, int32_t* stored)
{
    return readArray(L"getDoubles", handle, values, count, stored,
                     [this](int32_t h, double* value) { return getDouble(h, value); });
}

int32_t referenceLibrary::getReals(int32_t handle, double* values, int32_t count, int32_t* stored)
{
    return readArray(L"getReals", handle, values, count, stored,
                     [this](int32_t h, double* value) { return getReal(h, value); });
}

int32_t referenceLibrary::getInt64s(int32_t handle, int64_t* values, int32_t count, int32_t* stored)
{
    return readArray(L"getInt64s", handle, values, count, stored,
                     [this](int32_t h, int64_t* value) { return getInt64(h, value); });
}

} // namespace tokenfile::model
