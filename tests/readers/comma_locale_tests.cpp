// The token readers under a host locale whose decimal separator is a comma:
// the point still separates the fraction, the value is the one the "C"
// locale gives, and whitespace and digits classify as before.
//
// The locale is generated into the build tree (see tests/CMakeLists.txt) and
// found through LOCPATH.

#include "support/generated_locale.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

constexpr const char* commaLocale = "de_DE.UTF-8";

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        selectGeneratedLocale(commaLocale);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << commaLocale << " does not use a decimal comma here";
    }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    scratchDir m_Dir;
};

void expectSameDouble(double actual, double expected)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
        << "read " << actual << ", expected " << expected;
}

TEST_F(CommaLocale, PointSeparatesTheFractionAndValuesAreExact)
{
    const std::string longFraction = "0." + std::string(300, '0') + "1";
    const std::string tinyValue = "0." + std::string(323, '0') + "49406564584124654";
    const int32_t handle =
        openOrFail(m_Dir.write("numbers.txt", "3.25 .5,1.5e3\n7. 0.1 " + longFraction + " " + tinyValue + " 1e999\n"));
    const std::vector<double> expected = {3.25,
                                          0.5,
                                          1500.0,
                                          7.0,
                                          0.1,
                                          1e-301,
                                          std::numeric_limits<double>::denorm_min(),
                                          std::numeric_limits<double>::infinity()};
    for (double want : expected) {
        double value = -1.0;
        ASSERT_EQ(getDouble(handle, &value), 1);
        expectSameDouble(value, want);
    }
}

TEST_F(CommaLocale, WhitespaceAndDigitsClassifyAsBefore)
{
    // An em space is whitespace in this locale; a letter with a diaeresis is
    // one character that separates.
    // clang-format off
    const int32_t handle = openOrFail(
        m_Dir.write("numbers.txt", " \t12\n\v34\f\r5\xe2\x80\x83" "6\xc3\xa4" "7,0.5"));
    // clang-format on
    for (int32_t want : {12, 34, 5, 6, 7}) {
        int32_t value = -1;
        ASSERT_EQ(getInt(handle, &value), 1);
        EXPECT_EQ(value, want);
    }
    double real = -1.0;
    ASSERT_EQ(getDouble(handle, &real), 1);
    EXPECT_EQ(real, 0.5);
}

TEST_F(CommaLocale, CommaStillEndsARealNumber)
{
    const int32_t handle = openOrFail(m_Dir.write("numbers.txt", "3,25"));
    double value = -1.0;
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(value, 3.0);
    ASSERT_EQ(getDouble(handle, &value), 1);
    EXPECT_EQ(value, 25.0);
}

} // namespace
} // namespace tokenfile::testing
