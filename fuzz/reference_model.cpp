// The calls' rules as a model of their own, for the fuzz target to compare with.

#include "reference_model.h"

#include <climits>
#include <cstdlib>
#include <cwctype>

namespace tokenfile::model {

namespace {

constexpr std::size_t messageLimit = 4048;
constexpr std::size_t copiedLength = 255;

// Whitespace and digits exactly as the C library classifies them; the end of
// the file is neither.
bool isSpace(std::optional<char32_t> c)
{
    return c && std::iswspace(static_cast<wint_t>(*c)) != 0;
}

bool isDigit(std::optional<char32_t> c)
{
    return c && std::iswdigit(static_cast<wint_t>(*c)) != 0;
}

bool is(std::optional<char32_t> c, char32_t wanted)
{
    return c && *c == wanted;
}

std::wstring number(int32_t value)
{
    return std::to_wstring(value);
}

} // namespace

decodedText decodeUtf8(std::string_view bytes)
{
    decodedText text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t value = 0;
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
            text.endsInError = true;
            return text;
        }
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
            value = (value << 6) | (next & 0x3F);
        }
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
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            text.characters += 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            text.endsInError = true;
            return text;
        } else {
            text.characters += u;
        }
    }
    text.endsInError = i != bytes.size();
    return text;
}

} // namespace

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
        return decodeAs(bytes, encoding::utf8);
    case encoding::utf8: return decodeUtf8(startsWith(bytes, utf8Mark) ? bytes.substr(3) : bytes);
    case encoding::utf16:
        if (startsWith(bytes, beMark)) {
            return decodeUtf16(bytes.substr(2), true);
        }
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
    for (const encoding how :
         {encoding::byMark, encoding::utf8, encoding::utf16, encoding::utf16le, encoding::utf16be, encoding::latin1}) {
        m_Texts.push_back(decodeAs(bytes, how));
    }
}

std::optional<char32_t> referenceLibrary::take(reader& r) const
{
    if (r.eof || r.error) {
        return std::nullopt;
    }
    if (r.position < r.text->characters.size()) {
        return r.text->characters[r.position++];
    }
    if (r.text->endsInError) {
        r.error = true;
    } else {
        r.eof = true;
    }
    return std::nullopt;
}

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
    const reader fresh{&m_Texts[static_cast<std::size_t>(how)]};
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
    if (r == nullptr || buffer == nullptr || size < 1) {
        return 0;
    }
    int32_t count = 0;
    while (count < size - 1) {
        const auto c = take(*r);
        if (!c) {
            break;
        }
        buffer[count++] = static_cast<wchar_t>(*c);
        if (*c == U'\n') {
            break;
        }
    }
    buffer[count] = L'\0';
    *taken = count;
    return size == 1 || count > 0 ? 1 : 0;
}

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
        if (r->eof || r->error) {
            record(L"error reading file");
            return 0;
        }
        c = take(*r);
    } while (isSpace(c));

    std::u32string token;
    while (isDigit(c)) {
        token += *c;
        c = take(*r);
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
        if (converted > INT32_MAX) {
            converted = INT32_MAX;
        }
    }
    *value = static_cast<int32_t>(converted);
    return 1;
}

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
        c = take(*r);
    } while (isSpace(c));

    std::u32string token;
    auto digits = [&] {
        while (isDigit(c)) {
            token += *c;
            c = take(*r);
        }
    };
    digits();
    if (is(c, U'.')) {
        token += U'.';
        c = take(*r);
        digits();
    }
    if (!token.empty() && (is(c, U'e') || is(c, U'E'))) {
        token += *c;
        c = take(*r);
        digits();
    }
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

int32_t referenceLibrary::lastErrorMessage(wchar_t* destination) const
{
    for (std::size_t i = 0; i < copiedLength; ++i) {
        destination[i] = i < m_Message.size() ? m_Message[i] : L'\0';
    }
    return 1;
}

template <typename Value, typename Single>
int32_t referenceLibrary::readArray(const wchar_t* name, int32_t handle, Value* values, int32_t count, int32_t* stored,
                                    Single single)
{
    // Nothing is read unless the handle, both pointers and the count allow
    // it; *stored is 0 then, where there is one.
    if (stored != nullptr) {
        *stored = 0;
    }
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
    for (int32_t i = 0; i < count; ++i) {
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

} // namespace tokenfile::model
