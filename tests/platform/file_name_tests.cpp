// Opening by wide name: names beyond ASCII reach the right file, and a
// directory is not a text file.

#include "boundary/file_table.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tokenfile::testing {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, NamesBeyondAsciiOpenTheFileOfThatName)
{
    struct nameCase {
        const char8_t* stored;
        const wchar_t* wide;
    };
    const nameCase cases[] = {
        {u8"café.txt", L"café.txt"},
        {u8"日本語のファイル.txt", L"日本語のファイル.txt"},
        {u8"smile \U0001F600.txt", L"smile \U0001F600.txt"},
    };
    scratchDir dir;
    for (const nameCase& c : cases) {
        const std::wstring name = dir.path().wstring() + L"/" + c.wide;
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.wide)));
        {
            std::ofstream out(dir.path() / fs::path(c.stored), std::ios::binary);
            out << "inside\n";
        }
        int32_t handle = -1;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 1) << ::testing::PrintToString(lastMessage());
        wchar_t line[16];
        ASSERT_EQ(getLine(handle, line, 16), 1);
        EXPECT_STREQ(line, L"inside\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

TEST(FileNames, DirectoryCannotBeOpened)
{
    scratchDir dir;
    const std::wstring folders[] = {dir.path().wstring(), L"."};
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(::testing::PrintToString(folder));
        int32_t handle = 42;
        EXPECT_EQ(openFileHandle(folder.c_str(), &handle), 0);
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(lastMessage(), L"File \"" + folder + L"\" could not be opened");
        EXPECT_TRUE(fileTable.empty());
    }
}

#if !defined(_WIN32)
// POSIX only: names are encoded as UTF-8 there, and a value that is no
// character (a lone surrogate, or beyond U+10FFFF) has no UTF-8 form.
TEST(FileNames, NameWithoutUtf8FormFailsToOpen)
{
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
        SCOPED_TRACE(static_cast<unsigned long>(bad));
        const std::wstring name = L"bad" + std::wstring(1, bad) + L".txt";
        int32_t handle = 42;
        EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(lastMessage(), L"File \"" + name + L"\" could not be opened");
    }
}
#endif

} // namespace
} // namespace tokenfile::testing
