// Selecting a locale that the build generated, or saying why it is missing.
#include "support/generated_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace tokenfile::testing {

void selectGeneratedLocale(const char* name)
{
    if (std::setlocale(LC_ALL, name) != nullptr) {
        return;
    }
    const char* folder = std::getenv("LOCPATH");
    const std::string reason = std::string(name)
        + " is not available (it is made by localedef from the locales package into "
        + (folder != nullptr ? folder : "LOCPATH, which is not set") + ")";
    // CI installs the package, so there the test must really run.
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << reason;
    }
    GTEST_SKIP() << reason;
}

} // namespace tokenfile::testing
