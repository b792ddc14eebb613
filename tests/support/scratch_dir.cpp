// Fixture files: the scratch folder, the current directory and whole-file reads.
#include "support/scratch_dir.h"

#include "support/wide_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace tokenfile::testing {

namespace fs = std::filesystem;

namespace {

// Fixture names are written in the tests as UTF-8, on every platform.
fs::path fromUtf8(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

} // namespace

scratchDir::scratchDir()
{
    std::random_device seed;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt) {
        m_Path = fs::temp_directory_path() / ("tokenfile-test-" + std::to_string(stamp) + "-" + std::to_string(seed()));
        if (fs::create_directory(m_Path) || attempt > 100) {
            break;
        }
    }
}

scratchDir::~scratchDir()
{
    std::error_code ignored;
    fs::remove_all(m_Path, ignored);
}

std::wstring scratchDir::write(const std::string& fileName, std::string_view bytes) const
{
    const fs::path file = m_Path / fromUtf8(fileName);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write fixture " << fileName;
    return name(fileName);
}

std::wstring scratchDir::name(const std::string& fileName) const
{
    // Not path::wstring(): on POSIX it decodes by the C library's locale,
    // while the library takes wide names as UTF-8.
    return m_Path.wstring() + static_cast<wchar_t>(fs::path::preferred_separator) + wideFromUtf8(fileName);
}

currentDirectory::currentDirectory(const fs::path& path) : m_Previous(fs::current_path())
{
    fs::current_path(path);
}

currentDirectory::~currentDirectory()
{
    std::error_code ignored;
    fs::current_path(m_Previous, ignored);
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tokenfile::testing
