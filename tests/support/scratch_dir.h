#pragma once
// Fixture files: a private folder that goes with everything in it, the
// current directory set for a while, and a file's bytes read back.

#include <filesystem>
#include <string>
#include <string_view>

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

// Reads the whole file as bytes (for trace files).
std::string readBytes(const std::filesystem::path& path);

} // namespace tokenfile::testing
