// Digits beyond ASCII are no digits, on every platform and in every
// encoding: Arabic-Indic, fullwidth and Devanagari digits, and superscript
// two (a digit to some C libraries' iswdigit), end a number or fail to start
// one, as any other character that is no digit does.

#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

const std::wstring digitExpected = L"Digit expected\n";
const std::wstring digitOrPointExpected = L"Digit or '.' expected\n";
const std::wstring digitOrSignExpected = L"Digit or sign expected\n";
const std::wstring digitSignOrPointExpected = L"Digit, sign or '.' expected\n";

// UTF-16 little-endian of the ASCII and BMP text `text`.
std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string utf8(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (unit < 0x800) {
            bytes += static_cast<char>(0xC0 | (unit >> 6));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | (unit >> 12));
            bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return bytes;
}

// One getInt, getDouble, getInt64 and getReal on a file each: what the
// first call gives (the signed readers give what the unsigned ones give).
struct wideDigitCase {
    const char* what;
    std::u16string text;
    int32_t intResult;
    int32_t intValue;
    double doubleValue; // getDouble succeeds exactly when getInt does
};

void PrintTo(const wideDigitCase& c, std::ostream* out)
{
    *out << c.what;
}

const wideDigitCase wideDigitCases[] = {
    {"Arabic-Indic digits start no number", u"\u0661\u0662 5", 0, 0, 0.0},
    {"Arabic-Indic digits then a fraction", u"\u0661\u0662.5", 0, 0, 0.0},
    {"fullwidth digits start no number", u"\uFF13\uFF14", 0, 0, 0.0},
    {"Devanagari digits start no number", u"\u0967", 0, 0, 0.0},
    {"superscript two starts no number", u"\u00B2", 0, 0, 0.0},
    {"an Arabic-Indic digit ends a number", u"12\u0663", 1, 12, 12.0},
    {"a fullwidth digit ends a fraction", u"1.5\uFF17", 1, 1, 1.5},
    {"a fullwidth digit ends an exponent", u"2e1\uFF11", 1, 2, 20.0},
};

class WideDigits : public ::testing::TestWithParam<wideDigitCase> {};

TEST_P(WideDigits, AreNoDigitsInAnyEncoding)
{
    const wideDigitCase& c = GetParam();
    scratchDir dir;
    const struct {
        const wchar_t* encoding;
        std::string bytes;
    } files[] = {{L"utf-8", utf8(c.text)}, {L"utf-16le", utf16le(c.text)}};
    for (const auto& file : files) {
        SCOPED_TRACE(::testing::Message()
                     << "encoding " << (file.encoding == files[0].encoding ? "utf-8" : "utf-16le"));
        const std::wstring name = dir.write("digits.txt", file.bytes);
        int32_t handle = -1;
        ASSERT_EQ(openFileHandleWithEncoding(name.c_str(), file.encoding, &handle), 1);
        int32_t number = -7;
        EXPECT_EQ(getInt(handle, &number), c.intResult);
        EXPECT_EQ(number, c.intValue);
        if (c.intResult == 0) {
            EXPECT_EQ(lastMessage(), digitExpected);
        }
        ASSERT_EQ(closeFileHandle(handle), 1);
        ASSERT_EQ(openFileHandleWithEncoding(name.c_str(), file.encoding, &handle), 1);
        double real = -7.0;
        EXPECT_EQ(getDouble(handle, &real), c.intResult);
        EXPECT_EQ(real, c.doubleValue);
        if (c.intResult == 0) {
            EXPECT_EQ(lastMessage(), digitOrPointExpected);
        }
        ASSERT_EQ(closeFileHandle(handle), 1);
        ASSERT_EQ(openFileHandleWithEncoding(name.c_str(), file.encoding, &handle), 1);
        int64_t wide = -7;
        EXPECT_EQ(getInt64(handle, &wide), c.intResult);
        EXPECT_EQ(wide, c.intValue);
        if (c.intResult == 0) {
            EXPECT_EQ(lastMessage(), digitOrSignExpected);
        }
        ASSERT_EQ(closeFileHandle(handle), 1);
        ASSERT_EQ(openFileHandleWithEncoding(name.c_str(), file.encoding, &handle), 1);
        double signedReal = -7.0;
        EXPECT_EQ(getReal(handle, &signedReal), c.intResult);
        EXPECT_EQ(signedReal, c.doubleValue);
        if (c.intResult == 0) {
            EXPECT_EQ(lastMessage(), digitSignOrPointExpected);
        }
        ASSERT_EQ(closeFileHandle(handle), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WideDigits, ::testing::ValuesIn(wideDigitCases), nameFromWhat());

// In the plain "C" locale each byte of an unmarked file is the character of
// its value on Windows, and on POSIX the bytes are UTF-8: 0xB2 is
// superscript two there, a byte that does not decode here. Either way no
// number.
TEST(WideDigitsByLocale, SuperscriptTwoEndsANumberAndStartsNone)
{
    expectTokens(tokenCase<int32_t>{"", "1\xC2\xB2", {{1, 1, L""}}});
}

} // namespace
} // namespace tokenfile::testing
