#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace tokenfile::testing {

namespace fs = std::filesystem;

scratchDir::scratchDir()
{
    std::random_device seed;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt) {
        m_Path = fs::temp_directory_path()
            / ("tokenfile-test-" + std::to_string(stamp) + "-" + std::to_string(seed()));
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
    const fs::path file = m_Path / fileName;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write fixture " << file;
    return file.wstring();
}

std::wstring scratchDir::name(const std::string& fileName) const
{
    return (m_Path / fileName).wstring();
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

std::wstring lastMessage()
{
    wchar_t text[256];
    std::fill(std::begin(text), std::end(text), L'#');
    EXPECT_EQ(lastErrorMessage(text), 1);
    text[255] = L'\0';
    return std::wstring(text);
}

int32_t openOrFail(const std::wstring& fileName)
{
    int32_t handle = -1;
    EXPECT_EQ(openFileHandle(fileName.c_str(), &handle), 1) << "cannot open fixture";
    return handle;
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tokenfile::testing
