// getInt (and getReal) on digits beyond ASCII, on Windows: the C runtime's iswdigit calls
// more characters digits than '0' to '9', and its integer conversion takes
// most of them. A run of such digits is one token; the value is what the
// conversion makes of it, up to the first digit it does not take.

#include "support/platform.h"
#include "support/scratch_dir.h"
#include "support/case_names.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

using intRead = tokenRead<int32_t>;

intRead ok(int32_t value)
{
    return {1, value, L""};
}

struct wideDigitCase {
    const char* what;
    const char* locale; // the locale that decodes `text`
    std::string text;
    std::vector<intRead> reads;
};

void PrintTo(const wideDigitCase& c, std::ostream* out)
{
    *out << c.what;
}

class WideDigits : public ::testing::TestWithParam<wideDigitCase> {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(WideDigits, AreTakenAsTheRuntimeClassifiesAndConvertsThem)
{
    if constexpr (!onWindows) {
        GTEST_SKIP() << "Windows only: POSIX iswdigit takes no digit beyond ASCII";
    }
    const wideDigitCase& c = GetParam();
    if (std::setlocale(LC_ALL, c.locale) == nullptr) {
        GTEST_SKIP() << "the C runtime has no locale " << c.locale;
    }
    expectTokens(tokenCase<int32_t>{c.what, c.text, c.reads});
}

// In "C" each byte is the character of its value, so 0xB2 is U+00B2,
// superscript two: a digit to iswdigit, but not to the conversion. Code
// page 864 puts the Arabic-Indic digits U+0660 to U+0669 at 0xB0 to 0xB9,
// code page 932 the fullwidth one U+FF11 at 0x82 0x50. (No code page of the
// runtime holds the Devanagari digits, so a file cannot bring them.)
const char* const bytes = "C";
const char* const arabic = ".864";
const char* const japanese = ".932";

const wideDigitCase wideDigitCases[] = {
    // clang-format off
    {"superscript two ends the conversion but not the token", bytes, "1\xB2" "2 5", {ok(1), ok(5)}},
    {"superscript two first converts to zero", bytes, "\xB2" "7,5", {ok(0), ok(5)}},
    {"Arabic-Indic digits convert", arabic, "\xB1\xB2\xB3 4", {ok(123), ok(4)}},
    {"Arabic-Indic zero and nine", arabic, "\xB0\xB9", {ok(9)}},
    {"Arabic-Indic digits after ASCII ones", arabic, "1\xB2" "3,4", {ok(123), ok(4)}},
    {"Arabic-Indic digits saturate", arabic, "\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9 1", {ok(2147483647), ok(1)}},
    {"fullwidth ones", japanese, "\x82\x50\x82\x50" "2 3", {ok(112), ok(3)}},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Cases, WideDigits, ::testing::ValuesIn(wideDigitCases), nameFromWhat());

// getReal takes such digits as getDouble does; strtod converts nothing
// when no digit it knows comes first, so a sign before them gives +0.0.
TEST(WideDigitsInReals, ASignBeforeOnlyDigitsTheConversionDoesNotTakeIsNoSign)
{
    if constexpr (!onWindows) {
        GTEST_SKIP() << "Windows only: POSIX iswdigit takes no digit beyond ASCII";
    }
    std::setlocale(LC_ALL, bytes);
    using realRead = tokenRead<double>;
    // clang-format off
    expectTokens<double, signedRealReader>({"", "-\xB2" "2 5", {realRead{1, 0.0, L""}, realRead{1, 5.0, L""}}});
    expectTokens<double, signedRealReader>({"", "-1\xB2" "2 5", {realRead{1, -1.0, L""}, realRead{1, 5.0, L""}}});
    // clang-format on
}

} // namespace
} // namespace tokenfile::testing
