// UTF-8 to the platform's wide text, for the tests' own strings.
#include "support/wide_text.h"

namespace tokenfile::testing {

// Decodes one code point per turn, its length taken from the lead byte, and appends it as one wide
// character or a surrogate pair.
std::wstring wideFromUtf8(std::string_view text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead's payload bits: E2 82 AC has length 3, mask 0x0F, and yields
        // 0x20AC.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        if (sizeof(wchar_t) == 2 && value > 0xFFFF) {
            // U+1F600 leaves 0xF600 here, giving D83D and DE00.
            value -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (value >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(value);
        }
    }
    return wide;
}

} // namespace tokenfile::testing
