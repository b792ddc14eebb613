// Bounded wide formatting of the library's messages and trace lines.

#include "messages/wide_format.h"

#include <cstdint>

namespace tokenfile {

namespace {

// Walks the format once, handing each piece of text to `put`, which returns
// false to stop early.
template <class Put>
void expand(const wchar_t* format, std::va_list arguments, Put&& put)
{
    std::va_list args;
    // Reading goes through a copy because va_arg on the parameter could also advance the caller's
    // list where va_list is an array type.
    va_copy(args, arguments);
    const wchar_t* text = format;
    while (*text != L'\0') {
        const wchar_t* literal = text;
        while (*text != L'\0' && *text != L'%') {
            ++text;
        }
        // An empty run, as before a leading "%d", is not handed over.
        if (text != literal && !put(literal, static_cast<std::size_t>(text - literal))) {
            break;
        }
        if (*text == L'\0') {
            break;
        }
        ++text; // the '%'
        bool keepGoing = true;
        // text[1] is looked at only after an 'l', so a '%' that ends the format reads nothing past
        // the terminator. An unknown directive takes no argument, and its letter goes out with the
        // next literal run: "%x" stays "%x".
        if (text[0] == L'l' && text[1] == L's') {
            const wchar_t* value = va_arg(args, const wchar_t*);
            if (value == nullptr) {
                value = L"(null)";
            }
            keepGoing = put(value, std::wcslen(value));
            text += 2;
        } else if (text[0] == L'd') {
            const std::int32_t value = va_arg(args, std::int32_t);
            // The longest value, -2147483648, takes 11 characters; no terminator is needed, since
            // `put` gets a count.
            wchar_t digits[12];
            wchar_t* end = digits + sizeof digits / sizeof digits[0];
            wchar_t* first = end;
            // Negate in 64 bits so that the smallest value has a positive twin.
            std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
            // Digits fill the buffer from its end, and the body runs once even for 0. For -305 it
            // stores 5, 0, 3, then the sign goes in front.
            do {
                *--first = static_cast<wchar_t>(L'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0) {
                *--first = L'-';
            }
            keepGoing = put(first, static_cast<std::size_t>(end - first));
            text += 1;
        } else if (text[0] == L'%') {
            keepGoing = put(text, 1);
            text += 1;
        } else {
            // Not a directive of ours: shown as it stands.
            keepGoing = put(text - 1, 1);
        }
        if (!keepGoing) {
            break;
        }
    }
    va_end(args);
}

} // namespace

std::size_t formatBounded(wchar_t* destination, std::size_t limit, const wchar_t* format,
                          std::va_list arguments) noexcept
{
    std::size_t length = 0;
    expand(format, arguments, [&](const wchar_t* piece, std::size_t count) {
        // `length` never passes `limit`, so this cannot wrap. With limit 5, "ab%d" and 12345, the
        // second piece has room for 3: "ab123" is kept and the walk stops.
        const std::size_t room = limit - length;
        const std::size_t taken = count < room ? count : room;
        std::wmemcpy(destination + length, piece, taken);
        length += taken;
        return length < limit;
    });
    destination[length] = L'\0';
    return length;
}

std::wstring formatAll(const wchar_t* format, std::va_list arguments)
{
    std::wstring text;
    expand(format, arguments, [&](const wchar_t* piece, std::size_t count) {
        text.append(piece, count);
        // Never stops early, so the whole format is expanded.
        return true;
    });
    return text;
}

} // namespace tokenfile
