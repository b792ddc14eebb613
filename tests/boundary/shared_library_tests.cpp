// The built shared library as a host sees it: loaded at run time, the six
// calls found by name and used through function pointers, and what unloading
// leaves behind.
//
// Linux (dlopen) and Windows (LoadLibraryW); skipped elsewhere.

#include "boundary/file_table.h"
#include "support/loaded_library.h"
#include "support/open_files.h"
#include "support/platform.h"
#include "support/scratch_dir.h"
#include "messages/trace.h"
#include "tokenfile.h"
#include "trace_switch_symbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tokenfile::testing {
namespace {

// The library named by TOKENFILE_LIBRARY, which CTest sets to the built one.
std::string libraryUnderTest()
{
    const char* path = std::getenv("TOKENFILE_LIBRARY");
    return path != nullptr ? path : "";
}

#define TOKENFILE_LOADING_ONLY()                                                                                       \
    if (!loadedLibrary::supported)                                                                                     \
    GTEST_SKIP() << "Linux and Windows only: loads the library with dlopen or LoadLibraryW"

// The first release's six calls as a host finds them in the loaded library.
struct libraryCalls {
    explicit libraryCalls(const loadedLibrary& library)
        : open(library.find<decltype(openFileHandle)>("openFileHandle")),
          close(library.find<decltype(closeFileHandle)>("closeFileHandle")),
          line(library.find<decltype(getLine)>("getLine")), integer(library.find<decltype(getInt)>("getInt")),
          real(library.find<decltype(getDouble)>("getDouble")),
          message(library.find<decltype(lastErrorMessage)>("lastErrorMessage"))
    {
    }
    bool allFound() const { return open && close && line && integer && real && message; }

    decltype(openFileHandle)* open;
    decltype(closeFileHandle)* close;
    decltype(getLine)* line;
    decltype(getInt)* integer;
    decltype(getDouble)* real;
    decltype(lastErrorMessage)* message;
};

TEST(SharedLibrary, HostLoadsTheLibraryAndUsesAllSixCalls)
{
    TOKENFILE_LOADING_ONLY();
    loadedLibrary library(libraryUnderTest());
    ASSERT_FALSE(library.path().empty()) << "TOKENFILE_LIBRARY is not set";
    ASSERT_TRUE(library.loaded()) << library.path() << ": " << loadedLibrary::error();

    const libraryCalls calls(library);
    ASSERT_TRUE(calls.allFound());
    const auto [open, close, line, integer, real, message] = calls;
    // The symbols come from the loaded library, not from the core linked
    // into this test.
    EXPECT_NE(reinterpret_cast<void*>(open), reinterpret_cast<void*>(&openFileHandle));

    scratchDir dir;
    const std::wstring file = dir.write("host.txt", "title\n12 0.25\n");
    int32_t handle = -1;
    ASSERT_EQ(open(file.c_str(), &handle), 1);
    EXPECT_EQ(handle, 0);
    wchar_t text[255];
    ASSERT_EQ(line(handle, text, 255), 1);
    EXPECT_STREQ(text, L"title\n");
    int32_t number = 0;
    ASSERT_EQ(integer(handle, &number), 1);
    EXPECT_EQ(number, 12);
    double value = 0.0;
    ASSERT_EQ(real(handle, &value), 1);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(close(handle), 1);

    EXPECT_EQ(close(handle), 0);
    ASSERT_EQ(message(text), 1);
    EXPECT_STREQ(text, L"File 0 already closed");
    EXPECT_TRUE(fileTable.empty()) << "the library keeps its own table";
}

// The call of 1.1.0 is found by name too, and the library itself decodes:
// UTF-16 without a mark through it, and UTF-8 with a mark through
// openFileHandle.
TEST(SharedLibrary, HostFindsTheCallThatNamesAnEncoding)
{
    TOKENFILE_LOADING_ONLY();
    loadedLibrary library(libraryUnderTest());
    ASSERT_TRUE(library.loaded()) << library.path() << ": " << loadedLibrary::error();
    const libraryCalls calls(library);
    const auto openWithEncoding = library.find<decltype(openFileHandleWithEncoding)>("openFileHandleWithEncoding");
    ASSERT_TRUE(calls.allFound() && openWithEncoding != nullptr);

    scratchDir dir;
    const std::wstring utf16 = dir.write("utf16.txt", std::string("c\0\xE9\0\n\0", 6));
    const std::wstring marked = dir.write("marked.txt",
                                          "\xEF\xBB\xBF"
                                          "caf\xC3\xA9\n");
    int32_t handle = -1;
    wchar_t text[255];
    ASSERT_EQ(openWithEncoding(utf16.c_str(), L"UTF-16LE", &handle), 1);
    ASSERT_EQ(calls.line(handle, text, 255), 1);
    EXPECT_STREQ(text, L"c\u00E9\n");
    EXPECT_EQ(calls.close(handle), 1);
    ASSERT_EQ(calls.open(marked.c_str(), &handle), 1);
    ASSERT_EQ(calls.line(handle, text, 255), 1);
    EXPECT_STREQ(text, L"caf\u00E9\n");
    EXPECT_EQ(calls.close(handle), 1);
}

// Unloading releases only the table's storage: a file still open stays open,
// and a library loaded again starts with an empty table.
TEST(SharedLibrary, UnloadLeavesOpenFilesAloneAndReloadStartsEmpty)
{
    TOKENFILE_LOADING_ONLY();
    scratchDir dir;
    const std::filesystem::path files[] = {dir.path() / "first.txt", dir.path() / "second.txt"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::wstring file = dir.write(files[round].filename().string(), "x\n");
        loadedLibrary library(libraryUnderTest());
        ASSERT_TRUE(library.loaded()) << library.path();
        const auto open = library.find<decltype(openFileHandle)>("openFileHandle");
        ASSERT_NE(open, nullptr);
        int32_t handle = -1;
        ASSERT_EQ(open(file.c_str(), &handle), 1);
        EXPECT_EQ(handle, 0);
        EXPECT_TRUE(heldOpen(files[round]));
    }
    for (const auto& file : files) {
        EXPECT_TRUE(heldOpen(file)) << file.filename();
    }
}

// The trace is built into the shipped library, switched off. Its switch is
// not exported, but the library's symbol table gives its distance from
// getInt, so a developer can set it in a loaded library and get "get.log".
TEST(SharedLibrary, TraceSwitchFoundInTheSymbolTableTurnsOnTheTrace)
{
    TOKENFILE_LOADING_ONLY();
    ASSERT_NE(traceSwitchSymbolAddress, 0u) << "the library's symbol table has no tokenfile::traceEnabled";
    ASSERT_NE(getIntSymbolAddress, 0u) << "the library's symbol table has no getInt";
    loadedLibrary library(libraryUnderTest());
    ASSERT_TRUE(library.loaded()) << library.path() << ": " << loadedLibrary::error();
    const libraryCalls calls(library);
    ASSERT_TRUE(calls.allFound());
    const auto [open, close, line, integer, real, message] = calls;
    auto* const traceSwitch = reinterpret_cast<volatile bool*>(reinterpret_cast<std::uintptr_t>(integer)
                                                               + (traceSwitchSymbolAddress - getIntSymbolAddress));
    ASSERT_FALSE(*traceSwitch) << "the switch must be off at load";

    scratchDir dir;
    const currentDirectory inDir(dir.path());
    dir.write("in.txt", "first line\n7 2.5 x\n");
    int32_t handle = -1;
    ASSERT_EQ(open(L"in.txt", &handle), 1);
    ASSERT_EQ(close(handle), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "get.log")) << "written with the switch off";

    *traceSwitch = true;
    EXPECT_EQ(open(L"missing.txt", &handle), 0);
    ASSERT_EQ(open(L"in.txt", &handle), 1);
    wchar_t text[64];
    EXPECT_EQ(line(handle, text, 64), 1);
    int32_t number = 0;
    EXPECT_EQ(integer(handle, &number), 1);
    double value = 0.0;
    EXPECT_EQ(real(handle, &value), 1);
    EXPECT_EQ(integer(handle, &number), 0);
    EXPECT_EQ(close(handle), 1);
    *traceSwitch = false;
    EXPECT_EQ(close(handle), 0);

    EXPECT_EQ(readBytes(dir.path() / "get.log"),
              textMode("Hi, I'm openFileHandle(missing.txt, *)\n"
                       "  Error:\"File \"missing.txt\" could not be opened\"\n"
                       "Hi, I'm openFileHandle(in.txt, *)\n"
                       "fileInfo::fileInfo(in.txt, file = not NULL)\n"
                       "Hi, I'm getLine(0, *, 64)\n"
                       "Hi, I'm fileInfo::getLine(*, 64)\n"
                       "read \"first line\n\" from file\n"
                       "Hi, I'm getInt(0, *)\n"
                       "Hi, I'm getDouble(0, *)\n"
                       "Hi, I'm getInt(0, *)\n"
                       "  Error:\"Digit expected\n\"\n"
                       "Hi, I'm closeFileHandle(0)\n"
                       "fileInfo::~fileInfo() m_File = not NULL\n"));
    EXPECT_FALSE(traceEnabled) << "the switch set was the core's, not the library's";
}

} // namespace
} // namespace tokenfile::testing
