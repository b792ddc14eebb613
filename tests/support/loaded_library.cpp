// Loading a shared library at run time: dlopen on Linux, LoadLibraryW on Windows.
#include "support/loaded_library.h"

#include <filesystem>

#if defined(__linux__)
#include <dlfcn.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace tokenfile::testing {

#if defined(__linux__) || defined(_WIN32)
// Ties a library's lifetime to an object, with the system calls chosen at compile time. A failed
// or skipped load leaves the handle null, which the destructor checks before unloading. The error
// text comes from the system's own last-failure state, so it must be fetched before another system
// call replaces it.
const bool loadedLibrary::supported = true;
#else
const bool loadedLibrary::supported = false;
#endif

loadedLibrary::loadedLibrary(const std::string& path) : m_Path(path)
{
    if (path.empty()) {
        return;
    }
#if defined(_WIN32)
    m_Handle = LoadLibraryW(std::filesystem::path(path).wstring().c_str());
#elif defined(__linux__)
    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load instead of a later
    // call.
    m_Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

loadedLibrary::~loadedLibrary()
{
    if (m_Handle == nullptr) {
        return;
    }
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(m_Handle));
#elif defined(__linux__)
    dlclose(m_Handle);
#endif
}

std::string loadedLibrary::error()
{
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#elif defined(__linux__)
    // dlerror() clears what it reports: a second call in a row gives an empty text.
    const char* text = dlerror();
    return text != nullptr ? text : "";
#else
    return "no run-time loading on this platform";
#endif
}

// Requires loaded(): on Linux a null handle would search the whole process instead.
void (*loadedLibrary::symbol(const char* name) const)()
{
#if defined(_WIN32)
    return reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(m_Handle), name));
#elif defined(__linux__)
    return reinterpret_cast<void (*)()>(dlsym(m_Handle, name));
#else
    static_cast<void>(name);
    return nullptr;
#endif
}

} // namespace tokenfile::testing
