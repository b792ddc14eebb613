#pragma once
// Test helpers: a private folder for fixture files, and short forms of the
// calls that the tests make over and over.

#include "tokenfile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tokenfile::testing {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class scratchDir {
public:
    scratchDir();
    ~scratchDir();
    scratchDir(const scratchDir&) = delete;
    scratchDir& operator=(const scratchDir&) = delete;

    const std::filesystem::path& path() const { return m_Path; }

    // Writes `bytes` exactly (binary) to `name` (UTF-8) in the folder;
    // returns its full wide name, ready for openFileHandle().
    std::wstring write(const std::string& name, std::string_view bytes) const;

    // The wide full name of `name` (UTF-8) in the folder, without creating
    // it.
    std::wstring name(const std::string& name) const;

private:
    std::filesystem::path m_Path;
};

// Makes the folder the current directory for the object's life.
class currentDirectory {
public:
    explicit currentDirectory(const std::filesystem::path& path);
    ~currentDirectory();
    currentDirectory(const currentDirectory&) = delete;
    currentDirectory& operator=(const currentDirectory&) = delete;

private:
    std::filesystem::path m_Previous;
};

// Well-formed UTF-8 as the platform's wide text (UTF-16 on Windows).
std::wstring wideFromUtf8(std::string_view text);

// The message as lastErrorMessage() delivers it, up to its first terminator
// (at most 255 characters).
std::wstring lastMessage();

// Opens `name`, failing the current test when that does not work.
int32_t openOrFail(const std::wstring& name);

// Every line (or piece of one) that getLine() delivers until it fails, read
// with a buffer larger than the stream's block.
std::vector<std::wstring> readAllLines(int32_t handle);

// The process's open file descriptors, to show that nothing is left open;
// -1 where they cannot be counted (outside Linux).
long openDescriptors();

// Makes `name`, a locale the build generates into LOCPATH, the current
// locale. When it is missing the current test is skipped, or fails under CI
// (which installs the locale sources); the caller returns when
// IsSkipped() or HasFatalFailure() says so.
void selectGeneratedLocale(const char* name);

// Reads the whole file as bytes (for trace files).
std::string readBytes(const std::filesystem::path& path);

} // namespace tokenfile::testing
