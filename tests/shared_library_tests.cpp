// The built shared library as a host sees it: loaded at run time, the six
// calls found by name and used through function pointers, and what unloading
// leaves behind.
//
// Linux only (dlopen); skipped elsewhere.

#include "boundary/file_table.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace tokenfile::testing {
namespace {

#if defined(__linux__)

// The library named by TOKENFILE_LIBRARY, which CTest sets to the built one.
class loadedLibrary {
public:
    loadedLibrary()
    {
        const char* path = std::getenv("TOKENFILE_LIBRARY");
        if (path != nullptr) {
            m_Path = path;
            m_Handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        }
    }
    ~loadedLibrary()
    {
        if (m_Handle != nullptr) {
            dlclose(m_Handle);
        }
    }
    loadedLibrary(const loadedLibrary&) = delete;
    loadedLibrary& operator=(const loadedLibrary&) = delete;

    bool loaded() const { return m_Handle != nullptr; }
    const std::string& path() const { return m_Path; }

    template <class Function>
    Function* find(const char* name) const
    {
        return reinterpret_cast<Function*>(dlsym(m_Handle, name));
    }

private:
    std::string m_Path;
    void* m_Handle = nullptr;
};

TEST(SharedLibrary, HostLoadsTheLibraryAndUsesAllSixCalls)
{
    loadedLibrary library;
    ASSERT_FALSE(library.path().empty()) << "TOKENFILE_LIBRARY is not set";
    ASSERT_TRUE(library.loaded()) << library.path() << ": " << dlerror();

    const auto open = library.find<decltype(openFileHandle)>("openFileHandle");
    const auto close = library.find<decltype(closeFileHandle)>("closeFileHandle");
    const auto line = library.find<decltype(getLine)>("getLine");
    const auto integer = library.find<decltype(getInt)>("getInt");
    const auto real = library.find<decltype(getDouble)>("getDouble");
    const auto message = library.find<decltype(lastErrorMessage)>("lastErrorMessage");
    ASSERT_TRUE(open && close && line && integer && real && message);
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

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Unloading releases only the table's storage: a file still open stays open,
// and a library loaded again starts with an empty table.
TEST(SharedLibrary, UnloadLeavesOpenFilesAloneAndReloadStartsEmpty)
{
    scratchDir dir;
    const std::wstring file = dir.write("host.txt", "x\n");
    const std::size_t before = openDescriptors();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        loadedLibrary library;
        ASSERT_TRUE(library.loaded()) << library.path();
        const auto open = library.find<decltype(openFileHandle)>("openFileHandle");
        ASSERT_NE(open, nullptr);
        int32_t handle = -1;
        ASSERT_EQ(open(file.c_str(), &handle), 1);
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(openDescriptors(), before + 2);
}

#else

TEST(SharedLibrary, HostLoadsTheLibraryAndUsesAllSixCalls)
{
    GTEST_SKIP() << "Linux only: loads the library with dlopen";
}

TEST(SharedLibrary, UnloadLeavesOpenFilesAloneAndReloadStartsEmpty)
{
    GTEST_SKIP() << "Linux only: loads the library with dlopen";
}

#endif

} // namespace
} // namespace tokenfile::testing
