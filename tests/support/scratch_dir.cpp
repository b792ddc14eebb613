#include "support/scratch_dir.h"

#include "platform/input_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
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
    return m_Path.wstring() + static_cast<wchar_t>(fs::path::preferred_separator)
        + wideFromUtf8(fileName);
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

std::wstring wideFromUtf8(std::string_view text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        if (sizeof(wchar_t) == 2 && value > 0xFFFF) {
            value -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (value >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(value);
        }
    }
    return wide;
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

std::vector<std::wstring> readAllLines(int32_t handle)
{
    std::vector<wchar_t> buffer(inputStream::blockSize * 2);
    std::vector<std::wstring> lines;
    while (getLine(handle, buffer.data(), static_cast<int32_t>(buffer.size())) == 1) {
        lines.emplace_back(buffer.data());
    }
    return lines;
}

long openDescriptors()
{
#if defined(__linux__)
    long count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
#else
    return -1;
#endif
}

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

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tokenfile::testing
