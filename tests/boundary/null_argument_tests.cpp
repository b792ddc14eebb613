// A null pointer in any argument fails the call instead of crashing the host:
// result 0, no slot taken, nothing read, and the nearest message recorded.

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "support/library_calls.h"
#include "support/open_files.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

// Runs a table of calls that each pass at least one null pointer, while one good file stays open
// throughout. Every round first plants a known message, so the check afterwards shows whether the
// call recorded its own or left the old one. The reads at the end then prove that the stream's
// position never moved.
TEST(NullArguments, EachCallFailsWithoutTouchingTableOrStream)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "12 3.5\nline\n");
    const int32_t open = openOrFail(file);
    // Cases that expect this text are calls that fail without recording a message.
    const std::wstring before = L"File 77 does not exist";
    const std::wstring fileMessage = L"File \"" + file + L"\" could not be opened";

    struct nullCase {
        const char* what;
        std::function<int32_t()> call;
        std::wstring message; // what lastErrorMessage gives afterwards
    };
    // Only the null name case passes this, to show that a failed open leaves the caller's handle
    // unwritten.
    int32_t untouched = 42;
    // A bad handle outranks a null pointer: getInt(-3, nullptr) reports the handle, getInt(open,
    // nullptr) a read error.
    const std::vector<nullCase> cases = {
        {"null name", [&] { return openFileHandle(nullptr, &untouched); }, L"File \"\" could not be opened"},
        {"null handle pointer", [&] { return openFileHandle(file.c_str(), nullptr); }, fileMessage},
        {"null name and handle pointer", [&] { return openFileHandle(nullptr, nullptr); },
         L"File \"\" could not be opened"},
        {"null line buffer", [&] { return getLine(open, nullptr, 16); }, before},
        {"null line buffer, bad handle", [&] { return getLine(9, nullptr, 16); }, L"getLine(): Handle out of range. 9"},
        {"null integer pointer", [&] { return getInt(open, nullptr); }, L"error reading file"},
        {"null integer pointer, bad handle", [&] { return getInt(-3, nullptr); }, L"getInt(): Handle out of range. -3"},
        {"null real pointer", [&] { return getDouble(open, nullptr); }, L"error reading file"},
        {"null real pointer, bad handle", [&] { return getDouble(4, nullptr); },
         L"getDouble(): Handle out of range. 4"},
        {"null message destination", [&] { return lastErrorMessage(nullptr); }, before},
    };
    for (const nullCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Handle 77 lies beyond the single slot in use, so this close fails and resets the message
        // left by the previous case.
        ASSERT_EQ(closeFileHandle(77), 0);
        ASSERT_EQ(lastMessage(), before);
        const long descriptors = openDescriptors();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(untouched, 42);
        // The one slot belongs to the file opened above.
        EXPECT_EQ(fileTable.size(), 1U) << "no slot may be taken";
        EXPECT_EQ(openDescriptors(), descriptors) << "no file may stay open";
    }

    // Nothing was consumed from the open file.
    int32_t integer = 0;
    double real = 0.0;
    wchar_t line[16];
    EXPECT_EQ(getInt(open, &integer), 1);
    EXPECT_EQ(integer, 12);
    EXPECT_EQ(getDouble(open, &real), 1);
    EXPECT_EQ(real, 3.5);
    // The line break after 3.5 does not come back as an empty line.
    EXPECT_EQ(getLine(open, line, 16), 1);
    EXPECT_STREQ(line, L"line\n");
}

} // namespace
} // namespace tokenfile::testing
