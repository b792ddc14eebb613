#pragma once
// A shared library loaded at run time, as a host loads it: by path, its
// symbols found by name, unloaded when the object goes. dlopen on Linux,
// LoadLibraryW on Windows; elsewhere nothing loads.

#include <string>

namespace tokenfile::testing {

class loadedLibrary {
public:
    // Whether this platform can load a library here at all.
    static const bool supported;

    // Loads the library at `path`, a name as the environment gives it; an
    // empty path loads nothing. loaded() says whether the load worked.
    explicit loadedLibrary(const std::string& path);
    ~loadedLibrary();
    loadedLibrary(const loadedLibrary&) = delete;
    loadedLibrary& operator=(const loadedLibrary&) = delete;

    bool loaded() const { return m_Handle != nullptr; }
    const std::string& path() const { return m_Path; }

    // Why the last load or look-up failed.
    static std::string error();

    template <class Function>
    Function* find(const char* name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    // The address of the exported `name`, nullptr when there is none.
    void (*symbol(const char* name) const)();

    std::string m_Path;
    void* m_Handle = nullptr;
};

} // namespace tokenfile::testing
