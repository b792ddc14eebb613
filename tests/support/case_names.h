#pragma once
// Readable names for the cases of a parameterized test: the case's `what`
// text turned into an identifier ("a second comma" -> "ASecondComma").

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tokenfile::testing {

inline std::string caseName(const char* what)
{
    std::string name;
    bool upper = true;
    for (const char* p = what; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) != 0) {
            name += static_cast<char>(upper ? std::toupper(c) : c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P over cases that have a `what` member.
struct nameFromWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return caseName(info.param.what);
    }
};

} // namespace tokenfile::testing
