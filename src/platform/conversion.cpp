#include "platform/conversion.h"

#include <cwchar>

namespace tokenfile::platform {

int digitValue(wint_t c) noexcept
{
    // Ask the conversion itself, so that the digits it takes are exactly the
    // platform's.
    const wchar_t text[2] = {static_cast<wchar_t>(c), L'\0'};
    wchar_t* end = nullptr;
    long value = std::wcstol(text, &end, 10);
    return end == text + 1 ? static_cast<int>(value) : -1;
}

} // namespace tokenfile::platform
