#pragma once
// The locales that the build generates for the tests (see tests/CMakeLists.txt).

namespace tokenfile::testing {

// Makes `name`, a locale the build generates into LOCPATH, the current
// locale. When it is missing the current test is skipped, or fails under CI
// (which installs the locale sources); the caller returns when
// IsSkipped() or HasFatalFailure() says so.
void selectGeneratedLocale(const char* name);

} // namespace tokenfile::testing
